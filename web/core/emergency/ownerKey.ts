import { CryptoError, openAccountKeys, type AccountRecord, type Bytes } from '../crypto';

/** Any failure to open the owner's keys with this VMK means it is not the owner's. */
export async function checkOwnerKey(vmk: Bytes, record: AccountRecord) {
  try {
    return await openAccountKeys(vmk, record);
  } catch (error) {
    if (error instanceof CryptoError) {
      throw new CryptoError('KEY_MISMATCH', "This key does not belong to the vault's owner");
    }
    throw error;
  }
}
