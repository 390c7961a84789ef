/** Grace periods offered after a self-destruct time, in minutes, in their order. */
export const graceOptions: readonly { minutes: number; label: string }[] = [
  { minutes: 0, label: 'None: destroy at once' },
  { minutes: 60, label: '1 hour' },
  { minutes: 1440, label: '1 day' },
  { minutes: 4320, label: '3 days' },
  { minutes: 10080, label: '7 days' },
];

export function graceLabel(minutes: number): string {
  return graceOptions.find((option) => option.minutes === minutes)?.label ?? `${minutes} minutes`;
}

/**
 * What must be typed to confirm a destructive action on a vault: its name, or,
 * for a vault whose name could not be read, the start of its id (an empty
 * confirmation never counts).
 */
export const confirmationText = (vault: { id: string; name: string }): string =>
  vault.name || vault.id.slice(0, 8);

export const confirmed = (typed: string, vault: { id: string; name: string }): boolean =>
  typed !== '' && typed === confirmationText(vault);

const pad = (value: number): string => String(value).padStart(2, '0');

/** A time as a "datetime-local" field shows it: local, to the minute. */
export function localInputValue(at: Date): string {
  return (
    `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}` +
    `T${pad(at.getHours())}:${pad(at.getMinutes())}`
  );
}

/** The local time of a "datetime-local" value; null when it is not one. */
export function fromLocalInput(text: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?/.exec(text.trim());
  if (!match) return null;
  const [year, month, day, hour, minute, second] = match.slice(1).map((part) => Number(part ?? 0));
  const at = new Date(year!, month! - 1, day!, hour!, minute!, second ?? 0);
  return Number.isNaN(at.getTime()) || at.getMonth() !== month! - 1 ? null : at;
}

const dayMs = 24 * 60 * 60 * 1000;

/** Where the self-destruct form starts: the stored time, else a day from now. */
export function startingTime(stored: string | null | undefined, now: Date = new Date()): string {
  const at = stored ? new Date(stored) : new Date(now.getTime() + dayMs);
  return localInputValue(Number.isNaN(at.getTime()) ? new Date(now.getTime() + dayMs) : at);
}

export const localTime = (iso: string): string => new Date(iso).toLocaleString();

export const countdownLine = (pendingAt: string): string =>
  `Countdown running: this vault is destroyed at ${localTime(pendingAt)} unless you cancel.`;

export function setTimeLine(at: string, graceMinutes: number): string {
  const grace =
    graceMinutes > 0 ? `, then ${graceLabel(graceMinutes)} to cancel once your keys are used` : '';
  return `Set to destroy after ${localTime(at)}${grace}. `;
}
