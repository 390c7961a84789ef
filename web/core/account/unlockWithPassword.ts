import { CryptoError, deriveLoginKeys, unlockAccount } from '../crypto';
import { makeSession } from './makeSession';
import type { AccountInfo, Session } from './types';
import { VaultPasswordError } from './vaultPasswordError';

/** Opens a signed-in account with its master password; a wrong one raises VaultPasswordError. */
export async function unlockWithPassword(info: AccountInfo, password: string): Promise<Session> {
  const { kek } = await deriveLoginKeys(password, info.record.kdf);
  try {
    return makeSession(info, await unlockAccount(kek, info.record));
  } catch (failure) {
    if (failure instanceof CryptoError && failure.code === 'UNWRAP_FAILED')
      throw new VaultPasswordError();
    throw failure;
  }
}
