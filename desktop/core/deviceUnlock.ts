// The unlock secrets kept on this computer: the PIN record with its keychain
// entry, and the reveal gate of the passwords-only mode.
import { ApiError } from '../../web/core/api';
import {
  b64uDecode,
  deriveLoginKeys,
  unwrapKey,
  unwrapWithDeviceKey,
  type Bytes,
  type KdfRecord,
} from '../../web/core/crypto';
import type { CoreDeps } from './context';
import { dayMs, isRecord, localKeys, pinRules, sessionKeys } from './state';
import type { StoredAccount } from './types';

interface PinUnlock {
  userId: string;
  wrappedVmk: string;
  kdf: KdfRecord;
  failures: number;
  since: number;
}

/**
 * The vault master key from the PIN; wrong PINs are counted, and the fifth
 * removes the PIN. Each try runs whole in the core's one-at-a-time queue, so
 * that tries started together cannot read the same count.
 */
export function vmkFromPin(deps: CoreDeps, pin: string): Promise<Bytes> {
  return deps.session.serial(() => pinTry(deps, pin));
}

async function pinTry({ options, now, session }: CoreDeps, pin: string): Promise<Bytes> {
  const { local, keystore } = options;
  const stored = await local.get([localKeys.account, localKeys.deviceUnlock]);
  const account = stored[localKeys.account] as StoredAccount | undefined;
  if (!isRecord(account)) throw new ApiError(401, 'signed_out');
  const record = stored[localKeys.deviceUnlock] as PinUnlock | undefined;
  if (!keystore || !isRecord(record) || record.userId !== account.userId)
    throw new ApiError(409, 'no_pin');
  if (now() - record.since >= pinRules.days * dayMs) {
    await session.dropPin();
    throw new ApiError(401, 'pin_expired');
  }
  let wrapped: string | null;
  try {
    wrapped = await keystore.get();
  } catch {
    throw new ApiError(503, 'no_keystore');
  }
  if (!wrapped) {
    await session.dropPin();
    throw new ApiError(401, 'pin_gone');
  }
  let duk: Bytes;
  try {
    duk = await unwrapKey(wrapped, (await deriveLoginKeys(pin, record.kdf)).kek);
  } catch {
    const failures = (Number.isInteger(record.failures) ? record.failures : 0) + 1;
    if (failures >= pinRules.tries) {
      await session.dropPin();
      throw new ApiError(401, 'pin_locked_out');
    }
    await local.set({ [localKeys.deviceUnlock]: { ...record, failures } });
    throw new ApiError(401, 'bad_pin');
  }
  const vmk = await unwrapWithDeviceKey(duk, record.wrappedVmk);
  await local.set({ [localKeys.deviceUnlock]: { ...record, failures: 0 } });
  return vmk;
}

interface DeviceKeyUnlock {
  userId: string;
  wrappedVmk: string;
  since: number;
}

/** A device-key adapter failure: the user cancelled, or the store is out of reach. */
export const deviceKeyError = (error: unknown): ApiError =>
  isRecord(error) && error.code === 'cancelled'
    ? new ApiError(409, 'unlock_cancelled')
    : new ApiError(503, 'no_keystore');

/** The vault master key from the platform-protected key (platforms that have one; the desktop has none). */
export async function vmkFromDeviceKey({ options, now, session }: CoreDeps): Promise<Bytes> {
  const stored = await options.local.get([localKeys.account, localKeys.deviceKey]);
  const account = stored[localKeys.account] as StoredAccount | undefined;
  if (!isRecord(account)) throw new ApiError(401, 'signed_out');
  const record = stored[localKeys.deviceKey] as DeviceKeyUnlock | undefined;
  const adapter = options.deviceKey;
  if (!adapter || !isRecord(record) || record.userId !== account.userId)
    throw new ApiError(409, 'no_device_unlock');
  if (now() - record.since >= pinRules.days * dayMs) {
    await session.dropDeviceKey();
    throw new ApiError(401, 'device_unlock_expired');
  }
  let key: string | null;
  try {
    key = await adapter.get();
  } catch (error) {
    throw deviceKeyError(error);
  }
  try {
    if (!key) throw new Error('nothing stored');
    return await unwrapWithDeviceKey(await b64uDecode(key), record.wrappedVmk);
  } catch {
    await session.dropDeviceKey();
    throw new ApiError(401, 'device_unlock_gone');
  }
}

/** Stops the gated types in the passwords-only mode unless passwords were revealed lately. */
export async function revealGate({ options, now }: CoreDeps): Promise<void> {
  if (!options.passwordsOnly) return;
  const kept = await options.session.get([sessionKeys.unlocked, sessionKeys.revealUntil]);
  if (kept[sessionKeys.unlocked] === undefined) throw new ApiError(423, 'locked');
  const until = kept[sessionKeys.revealUntil];
  if (typeof until !== 'number' || now() >= until) throw new ApiError(401, 'reveal_needed');
}
