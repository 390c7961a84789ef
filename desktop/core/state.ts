// The core's keys in its two stores and the helpers that read and change them.
import type { CoreSettings, KeyValueStore } from './types';

/** Keys of the core in the state store; other keys of state.json are left alone. */
export const localKeys = {
  account: 'account',
  device: 'device',
  tokens: 'tokens',
  server: 'server',
  signedOutReason: 'signedOutReason',
  settings: 'settings',
  deviceUnlock: 'deviceUnlock',
  deviceKey: 'deviceKey',
  nativeHost: 'nativeHost',
  phoneUnlock: 'phoneUnlock',
  push: 'push',
  approver: 'approver',
} as const;

/** Keys of the running session, kept in memory only. */
export const sessionKeys = {
  pending: 'pending',
  unlocked: 'unlocked',
  revealUntil: 'revealUntil',
  revealWrong: 'revealWrong',
  units: 'units',
  vaultKeys: 'vaultKeys',
  unlocking: 'unlocking',
  seen: 'seen',
  waiting: 'waiting',
} as const;

export const lockMinutesRange = { min: 1, max: 480, default: 15 } as const;
export const pinRules = { min: 6, max: 12, tries: 5, days: 14 } as const;
export const revealWindowMs = 300_000;
export const serviceCheckMs = 3_000;
export const dayMs = 86_400_000;

/** The value of one key, or undefined. */
export async function readKey<T>(store: KeyValueStore, key: string): Promise<T | undefined> {
  const found = await store.get([key]);
  return Object.hasOwn(found, key) ? (found[key] as T) : undefined;
}

export const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export const settingsOf = (value: unknown): CoreSettings => (isRecord(value) ? value : {});

export const lockMinutesOf = (settings: CoreSettings): number =>
  Number.isInteger(settings.lockMinutes) ? settings.lockMinutes! : lockMinutesRange.default;

/**
 * Runs read-then-write sequences on a store one at a time, so that two merges
 * started together do not lose one of them.
 */
export function serialQueue() {
  let tail: Promise<unknown> = Promise.resolve();
  return <T>(work: () => Promise<T>): Promise<T> => {
    const next = tail.then(work, work);
    tail = next.catch(() => undefined);
    return next;
  };
}

export type SerialQueue = ReturnType<typeof serialQueue>;

/** Merges a change into the stored settings, one merge at a time. */
export function mergeSettings(
  local: KeyValueStore,
  serial: SerialQueue,
  change: Partial<CoreSettings>,
): Promise<CoreSettings> {
  return serial(async () => {
    const next = { ...settingsOf(await readKey(local, localKeys.settings)), ...change };
    await local.set({ [localKeys.settings]: next });
    return next;
  });
}
