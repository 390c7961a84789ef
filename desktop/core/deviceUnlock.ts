// The unlock secrets kept on this computer: the PIN record with its keychain
// entry, and the reveal gate of the passwords-only mode.
import { ApiError } from '../../web/core/api';
import {
  deriveLoginKeys,
  unwrapKey,
  unwrapWithDeviceKey,
  type Bytes,
  type KdfRecord,
} from '../../web/core/crypto';
import type { CoreDeps } from './context';
import { dayMs, isRecord, localKeys, pinRules, readKey, sessionKeys } from './state';
import type { StoredAccount } from './types';

interface PinUnlock {
  userId: string;
  wrappedVmk: string;
  kdf: KdfRecord;
  failures: number;
  since: number;
}

/** The vault master key from the PIN; wrong PINs are counted, and the fifth removes the PIN. */
export async function vmkFromPin({ options, now, session }: CoreDeps, pin: string): Promise<Bytes> {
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
    return session.serial(async () => {
      const current = await readKey<PinUnlock>(local, localKeys.deviceUnlock);
      const failures = (isRecord(current) ? current.failures : record.failures) + 1;
      if (failures >= pinRules.tries) {
        await session.dropPin();
        throw new ApiError(401, 'pin_locked_out');
      }
      await local.set({ [localKeys.deviceUnlock]: { ...record, ...current, failures } });
      throw new ApiError(401, 'bad_pin');
    });
  }
  const vmk = await unwrapWithDeviceKey(duk, record.wrappedVmk);
  await session.serial(async () => {
    const current = await readKey<PinUnlock>(local, localKeys.deviceUnlock);
    if (isRecord(current))
      await local.set({ [localKeys.deviceUnlock]: { ...current, failures: 0 } });
  });
  return vmk;
}

/** The vault master key from the platform-protected key; the desktop has none. */
export async function vmkFromDeviceKey({ options }: CoreDeps): Promise<Bytes> {
  const account = await readKey<StoredAccount>(options.local, localKeys.account);
  if (!isRecord(account)) throw new ApiError(401, 'signed_out');
  throw new ApiError(409, 'no_device_unlock');
}

/** Stops the gated types in the passwords-only mode unless passwords were revealed lately. */
export async function revealGate({ options, now }: CoreDeps): Promise<void> {
  if (!options.passwordsOnly) return;
  const kept = await options.session.get([sessionKeys.unlocked, sessionKeys.revealUntil]);
  if (kept[sessionKeys.unlocked] === undefined) throw new ApiError(423, 'locked');
  const until = kept[sessionKeys.revealUntil];
  if (typeof until !== 'number' || now() >= until) throw new ApiError(401, 'reveal_needed');
}
