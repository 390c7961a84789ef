import { validLockMinutes, type UnitSetting } from '../core/prefs';

/** The quick picks of the lock-time field, in minutes. */
export const lockTimes: readonly { minutes: number; label: string }[] = [
  { minutes: 15, label: '15 minutes' },
  { minutes: 60, label: '1 hour' },
  { minutes: 180, label: '3 hours' },
  { minutes: 480, label: '8 hours' },
  { minutes: 1440, label: '1 day' },
  { minutes: 4320, label: '3 days' },
  { minutes: 10080, label: '7 days' },
  { minutes: 43200, label: '30 days' },
];

export const lockTimeProblem = 'Lock times are between 1 minute and 30 days (43200 minutes).';

/** How a lock time reads in the quick pick. */
export function lockTimeLabel(minutes: number): string {
  if (!Number.isInteger(minutes) || minutes < 1) return 'Pick…';
  const preset = lockTimes.find((time) => time.minutes === minutes);
  if (preset) return preset.label;
  if (minutes % 1440 === 0) return `${minutes / 1440} days`;
  if (minutes % 60 === 0) return `${minutes / 60} hours`;
  return `${minutes} minutes`;
}

export type LockForm = Record<string, UnitSetting>;
export type LockKey = keyof UnitSetting;

/** "<unit id>.<key>" of an entry the user changed. */
export const touchedKey = (unitId: string, key: LockKey): string => `${unitId}.${key}`;

const keys: readonly LockKey[] = ['lockMinutes', 'openOnUnlock'];

/** The fresh settings of every unit, with the entries the user touched kept from the form. */
export function mergeLockSettings(
  form: LockForm,
  fresh: LockForm,
  touched: ReadonlySet<string>,
): LockForm {
  const merged: LockForm = {};
  for (const [unitId, setting] of Object.entries(fresh)) {
    const shown = form[unitId];
    const next = { ...setting };
    if (shown) {
      for (const key of keys) {
        if (touched.has(touchedKey(unitId, key)))
          (next as Record<LockKey, unknown>)[key] = shown[key];
      }
    }
    merged[unitId] = next;
  }
  return merged;
}

/**
 * What to store: for every unit of the form its fresh settings (the form's
 * when the client has none), with only the touched entries taken from the
 * form, so that another device's change to an untouched entry stays.
 */
export function applyLockSettings(
  fresh: Readonly<Record<string, UnitSetting | undefined>>,
  form: LockForm,
  touched: ReadonlySet<string>,
): { v: 1; units: LockForm } {
  const units: LockForm = {};
  for (const [unitId, shown] of Object.entries(form)) {
    const base = fresh[unitId] ?? shown;
    const next = { ...base };
    for (const key of keys) {
      if (touched.has(touchedKey(unitId, key)))
        (next as Record<LockKey, unknown>)[key] = shown[key];
    }
    units[unitId] = next;
  }
  return { v: 1, units };
}

/** Whether every lock time of the form may be stored. */
export const validLockForm = (form: LockForm): boolean =>
  Object.values(form).every((setting) => validLockMinutes(setting.lockMinutes));
