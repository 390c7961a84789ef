// Values sent to this computer from the account's other devices: copied at
// once while a window of the program has focus, else parked behind a notice.
import { receiveClips, type ReceivedClip } from '../../web/core/clips';
import { listDevices } from '../../web/core/devices';
import type { CoreDeps } from './context';
import { defaultClearSeconds, longestClearSeconds } from './quickHandlers';
import { isRecord, sessionKeys } from './state';

const SEEN_MS = 5 * 60_000;
const PARK_MS = 120_000;

const labels: Record<string, string> = {
  totp: 'One-time code',
  password: 'Password',
  username: 'Username',
};

export type ClipOutcome = { refused: true } | { copied: string } | { waiting: string };

export function clipInbox({ options, now, session, notify }: CoreDeps) {
  const focused = options.focused ?? (async () => true);

  return async function receive(): Promise<ClipOutcome[]> {
    const open = session.context;
    if (!open) return [];
    const at = now();
    const kept = await options.session.get([sessionKeys.seen, sessionKeys.waiting]);
    const seenEntry = kept[sessionKeys.seen];
    const seenTimes: Record<string, unknown> = isRecord(seenEntry) ? seenEntry : {};
    const seen = new Set(
      Object.entries(seenTimes)
        .filter(([, time]) => typeof time === 'number' && at - time < SEEN_MS)
        .map(([id]) => id),
    );
    const before = new Set(seen);
    const clips: ReceivedClip[] = await session.signOutOn401(
      receiveClips(open.http, {
        self: open.self,
        vmk: open.keys.vmk,
        devices: open.devices ?? [],
        refreshDevices: async () =>
          (open.devices = await listDevices(open.http, { vmk: open.keys.vmk })),
        seen,
        now: at,
      }),
    );
    const nextSeen: Record<string, number> = {};
    for (const id of seen) nextSeen[id] = before.has(id) ? (seenTimes[id] as number) : at;
    await options.session.set({ [sessionKeys.seen]: nextSeen });

    const waitingEntry = kept[sessionKeys.waiting];
    const waiting: Record<string, unknown> = isRecord(waitingEntry) ? { ...waitingEntry } : {};
    const seconds = Math.min(open.policy.clipClearSeconds, longestClearSeconds);
    const outcomes: ClipOutcome[] = [];
    for (const [position, clip] of clips.entries()) {
      if ('error' in clip) {
        const named = clip.from.name ? ` (${clip.from.name})` : '';
        await notify({
          id: `refused-${at}-${position}`,
          title: 'Something sent to Tessalock here was refused',
          message: `It did not come from one of your devices${named}, or it could not be checked.`,
        }).catch(() => undefined);
        outcomes.push({ refused: true });
        continue;
      }
      const label = labels[clip.field] ?? 'A field';
      const title = open.client.item(clip.itemId)?.value.title || 'an item';
      const sender = clip.from.name || 'another device';
      if (await focused()) {
        await options.clipboard.copy(clip.value, seconds * 1000);
        await notify({
          id: `copied-${clip.ts}`,
          title: `${label} copied`,
          message: `From ${sender}: ${title}. Cleared in ${seconds} s.`,
        }).catch(() => undefined);
        outcomes.push({ copied: clip.field });
      } else {
        const key = `clip-${clip.ts}-${position}`;
        waiting[key] = { value: clip.value, until: clip.ts + PARK_MS };
        await notify({
          id: key,
          title: `${label} from ${sender}`,
          message: `${title}. Click to copy.`,
        }).catch(() => undefined);
        outcomes.push({ waiting: key });
      }
    }
    if (outcomes.some((outcome) => 'waiting' in outcome))
      await options.session.set({ [sessionKeys.waiting]: waiting });
    return outcomes;
  };
}

/** Copies a parked clip when its notice is clicked in time; false when it is gone or too old. */
export function clipClick({ options, now, session }: CoreDeps) {
  return async function notificationClicked(id: unknown): Promise<boolean> {
    if (typeof id !== 'string') return false;
    const parked = await session.serial(async () => {
      const entry = (await options.session.get([sessionKeys.waiting]))[sessionKeys.waiting];
      const waiting: Record<string, unknown> = isRecord(entry) ? { ...entry } : {};
      if (!Object.hasOwn(waiting, id)) return undefined;
      const clip = waiting[id];
      delete waiting[id];
      await options.session.set({ [sessionKeys.waiting]: waiting });
      return clip;
    });
    if (!isRecord(parked) || typeof parked.value !== 'string') return false;
    if (typeof parked.until !== 'number' || now() > parked.until) return false;
    const policySeconds = session.context?.policy.clipClearSeconds ?? defaultClearSeconds;
    const seconds = Math.min(policySeconds, longestClearSeconds);
    await options.clipboard.copy(parked.value, seconds * 1000);
    return true;
  };
}
