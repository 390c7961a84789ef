import {
  blankItem,
  itemExpiry,
  keepPasswordHistory,
  reminderAmount,
  reminderDays,
  type ItemValue,
  type ItemValueV2,
  type MatchMode,
  type ReminderUnit,
} from '../../core/items';
import type { Reminder } from '../../core/operations';
import { parseTotp } from '../../core/otp';

export const matchModeLabels: Record<MatchMode, string> = {
  domain: 'Same site (any subdomain)',
  host: 'Same host',
  startsWith: 'Starts with',
  exact: 'Exact address',
  regex: 'Regular expression',
  never: 'Never fill',
};

export const BAD_TOTP =
  'That is not a one-time code secret. Paste the otpauth:// link or the base32 key the site showed.';
export const MISSING_TITLE = 'Enter a title.';
export const BAD_REMINDER_EMAIL = 'Enter the email address to warn.';
export const BAD_REMINDER_LEAD =
  'Enter a whole number of days, weeks or months (at most ten years).';

/** The expiry-warning part of the editor. */
export interface ReminderForm {
  on: boolean;
  email: string;
  /** As typed, so a half-typed number stays on screen. */
  amount: string;
  unit: ReminderUnit;
}

/** Off, to the signed-in user, one month before; or as stored. */
export function reminderForm(stored: Reminder | undefined, ownEmail: string): ReminderForm {
  if (!stored) return { on: false, email: ownEmail, amount: '1', unit: 'months' };
  const { amount, unit } = reminderAmount(stored.leadDays);
  return { on: true, email: stored.email, amount: String(amount), unit };
}

/** A reminder to store, null to delete the stored one, undefined to leave things as they are. */
export type ReminderDecision = Reminder | null | undefined;

const emailShape = /^\S+@\S+\.\S+$/;

export function reminderDecision(
  value: ItemValue,
  form: ReminderForm,
  stored: Reminder | undefined,
): { decision: ReminderDecision } | { problem: string } {
  const expiry = itemExpiry(value);
  if (!form.on || !expiry) return { decision: stored ? null : undefined };
  const email = form.email.trim().toLowerCase();
  if (!emailShape.test(email)) return { problem: BAD_REMINDER_EMAIL };
  const amount = /^\d+$/.test(form.amount.trim()) ? Number(form.amount.trim()) : NaN;
  const leadDays = reminderDays(expiry.on, amount, form.unit);
  if (leadDays === undefined) return { problem: BAD_REMINDER_LEAD };
  const record = { email, expiresOn: expiry.on, leadDays };
  const unchanged =
    stored &&
    stored.email === record.email &&
    stored.expiresOn === record.expiresOn &&
    stored.leadDays === record.leadDays;
  return { decision: unchanged ? undefined : record };
}

/** A blank value of another kind that keeps what both kinds have in common. */
export function changeKind(value: ItemValueV2, type: string): ItemValueV2 {
  const blank = blankItem(type);
  const fields = { ...blank.fields };
  for (const key of Object.keys(fields)) {
    const kept = value.fields[key];
    if (kept !== undefined) fields[key] = kept;
  }
  return {
    ...blank,
    title: value.title,
    fields,
    attachments: value.attachments,
    uris: value.uris,
    custom: value.custom,
    passkeys: value.passkeys,
  };
}

/** The one-time-code secret's problem, if it has one. */
export function totpProblem(value: ItemValueV2): string | null {
  const secret = value.totp?.trim() ?? '';
  if (!secret) return null;
  try {
    parseTotp(secret);
    return null;
  } catch {
    return BAD_TOTP;
  }
}

/** What is saved: blank websites and unnamed custom fields dropped, a replaced password kept in the history. */
export function finishedItem(value: ItemValueV2, initial: unknown, now = new Date()): ItemValue {
  const totp = value.totp?.trim();
  const { totp: _totp, ...rest } = value;
  const cleaned = {
    ...rest,
    ...(totp ? { totp } : {}),
    uris: value.uris
      .map((entry) => ({ ...entry, uri: entry.uri.trim() }))
      .filter((entry) => entry.uri !== ''),
    custom: value.custom.filter((field) => field.name.trim() !== ''),
  };
  return keepPasswordHistory(initial ?? undefined, cleaned, now);
}
