// The core's status in its three shapes.
import { isRecord, localKeys, lockMinutesOf, sessionKeys, settingsOf } from './state';
import type { OpenContext } from './session';
import type {
  CoreOptions,
  CoreStatus,
  SignedOutReason,
  StatusCommon,
  StoredAccount,
} from './types';

const reasons: readonly SignedOutReason[] = ['revoked', 'expired', 'not_removed'];

export interface StatusSources {
  options: CoreOptions;
  origin: string;
  now: () => number;
  context: () => OpenContext | undefined;
}

export async function readStatus({
  options,
  origin,
  now,
  context,
}: StatusSources): Promise<CoreStatus> {
  const stored = await options.local.get([
    localKeys.account,
    localKeys.server,
    localKeys.signedOutReason,
    localKeys.settings,
    localKeys.nativeHost,
    localKeys.phoneUnlock,
    localKeys.deviceUnlock,
    localKeys.deviceKey,
  ]);
  const kept = await options.session.get([
    sessionKeys.pending,
    sessionKeys.unlocked,
    sessionKeys.revealUntil,
  ]);
  const settings = settingsOf(stored[localKeys.settings]);
  const common: StatusCommon = {
    lockMinutes: lockMinutesOf(settings),
    canDocuments: options.documents !== undefined,
    canManageBrowserPasswords: options.browserPasswords !== undefined,
    browserPasswordsOff:
      options.browserPasswords !== undefined && settings.browserPasswordsOff === true,
  };
  const storedServer = stored[localKeys.server];
  const server = typeof storedServer === 'string' ? storedServer : origin;

  const pending = kept[sessionKeys.pending];
  if (isRecord(pending)) {
    const request = isRecord(pending.request) ? pending.request : undefined;
    return {
      ...common,
      state: 'code',
      server: typeof pending.server === 'string' ? pending.server : server,
      email: typeof pending.email === 'string' ? pending.email : '',
      phone: pending.phone === true,
      phoneRequired: pending.phoneRequired === true,
      free: pending.free === true,
      asking: request
        ? { number: typeof request.number === 'number' ? request.number : null }
        : null,
    };
  }

  const account = stored[localKeys.account] as StoredAccount | undefined;
  if (!isRecord(account)) {
    const reason = stored[localKeys.signedOutReason] as SignedOutReason;
    return {
      ...common,
      state: 'signed_out',
      server,
      email: null,
      reason: reasons.includes(reason) ? reason : null,
    };
  }

  const unlocked = kept[sessionKeys.unlocked] !== undefined;
  const passwordsOnly = options.passwordsOnly === true;
  const revealUntil = kept[sessionKeys.revealUntil];
  const ownedBy = (record: unknown) => isRecord(record) && record.userId === account.userId;
  const open = context();
  let canDevice = false;
  if (options.deviceKey) {
    try {
      canDevice = (await options.deviceKey.available()) === true;
    } catch {
      canDevice = false;
    }
  }
  return {
    ...common,
    state: unlocked ? 'unlocked' : 'locked',
    passwordsOnly,
    revealed: passwordsOnly && unlocked && typeof revealUntil === 'number' && now() < revealUntil,
    server,
    email: account.email,
    online: open ? open.client.online : true,
    pending: open ? open.client.pendingCount : 0,
    canPin: options.keystore !== undefined,
    pin: options.keystore !== undefined && ownedBy(stored[localKeys.deviceUnlock]),
    desktop: options.desktopUnlock !== undefined,
    canUnlockExtension: options.nativeHost !== undefined,
    unlocksExtension: options.nativeHost !== undefined && stored[localKeys.nativeHost] === true,
    phoneUnlock: stored[localKeys.phoneUnlock] === true,
    canDevice,
    device: options.deviceKey !== undefined && ownedBy(stored[localKeys.deviceKey]),
  };
}
