import { ApiError, type CookieClient, type ServiceClient } from '../api';
import {
  CryptoError,
  defaultKdf,
  encryptVaultName,
  lockVaultKey,
  sealToPublicKey,
  unlockVaultKey,
  wrapKey,
  type Bytes,
  type KdfOptions,
  type KdfParams,
} from '../crypto';
import type { OpsSession, OpsVault } from './types';

/** The vault key behind a vault password; a wrong password is ApiError 403 "wrong_vault_password". */
export async function checkVaultPassword(
  vault: OpsVault,
  password: string,
  options?: KdfOptions,
): Promise<Bytes> {
  if (!vault.keyWrapped || !vault.lockKdf) throw new ApiError(409, 'vault_not_locked');
  try {
    return await unlockVaultKey(vault.keyWrapped, vault.lockKdf, password, options);
  } catch (error) {
    if (error instanceof CryptoError && error.code === 'UNWRAP_FAILED')
      throw new ApiError(403, 'wrong_vault_password');
    throw error;
  }
}

export async function setVaultPassword(
  http: ServiceClient,
  session: OpsSession,
  vault: OpsVault,
  password: string,
  kdf: KdfParams = defaultKdf,
  options?: KdfOptions,
): Promise<OpsVault> {
  if (!vault.key) throw new ApiError(423, 'vault_locked');
  const { keyWrapped, lockKdf } = await lockVaultKey(vault.key, password, kdf, options);
  const lockedName = await encryptVaultName(session.vmk, vault.id, vault.name);
  await http.put(`/api/vaults/${vault.id}/lock`, {
    keyWrapped,
    lockKdf,
    lockedName,
    keyVersion: vault.keyVersion,
  });
  (session.vaultKeys ??= new Map()).set(vault.id, vault.key);
  return { ...vault, locked: true, lockKdf, keyWrapped };
}

export async function changeVaultPassword(
  http: ServiceClient,
  session: OpsSession,
  vault: OpsVault,
  oldPassword: string,
  newPassword: string,
  kdf: KdfParams = defaultKdf,
  options?: KdfOptions,
): Promise<OpsVault> {
  const key = await checkVaultPassword(vault, oldPassword, options);
  return setVaultPassword(http, session, { ...vault, key }, newPassword, kdf, options);
}

/** The vault key goes back under the master key (personal) or sealed to the account's own public key. */
export async function removeVaultPassword(
  http: CookieClient,
  session: OpsSession,
  vault: OpsVault,
  password: string,
  options?: KdfOptions,
): Promise<OpsVault> {
  const key = await checkVaultPassword(vault, password, options);
  const keyWrapped =
    vault.kind === 'personal'
      ? await wrapKey(key, session.vmk)
      : await sealToPublicKey(session.me.record.publicKey, key);
  await http.del(`/api/vaults/${vault.id}/lock`, { keyWrapped, keyVersion: vault.keyVersion });
  session.vaultKeys?.delete(vault.id);
  const { lockKdf: _dropped, ...rest } = vault;
  return { ...rest, key, locked: false, keyWrapped };
}
