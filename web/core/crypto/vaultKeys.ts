import { type Bytes } from './encoding';
import { decryptJson, encryptJson } from './aead';
import {
  defaultKdf,
  derivePasswordKeys,
  newKdf,
  type KdfOptions,
  type KdfParams,
  type KdfRecord,
} from './kdf';
import { sodium } from './sodium';
import { sealToPublicKey, unwrapKey, wrapKey } from './wrapping';

/** A personal vault's key, wrapped under the master key. */
export async function newVaultKey(
  vmk: Bytes,
): Promise<{ vaultKey: Bytes; wrappedVaultKey: string }> {
  const vaultKey = (await sodium()).randombytes_buf(32);
  return { vaultKey, wrappedVaultKey: await wrapKey(vaultKey, vmk) };
}

/** A shared vault's key, sealed to each member's base64url account public key. */
export async function newSharedVaultKey(
  memberPublicKeys: Record<string, string>,
): Promise<{ vaultKey: Bytes; sealedFor: Record<string, string> }> {
  const vaultKey = (await sodium()).randombytes_buf(32);
  const sealedFor: Record<string, string> = {};
  for (const [memberId, publicKey] of Object.entries(memberPublicKeys)) {
    sealedFor[memberId] = await sealToPublicKey(publicKey, vaultKey);
  }
  return { vaultKey, sealedFor };
}

/** `key` is the vault key for `encryptedName`, the master key for `lockedName`. */
export async function encryptVaultName(key: Bytes, vaultId: string, name: string): Promise<string> {
  return encryptJson(key, vaultId, { name });
}

export async function decryptVaultName(key: Bytes, vaultId: string, text: string): Promise<string> {
  const plain = await decryptJson(key, vaultId, text);
  return nameOf(plain);
}

export function nameOf(plain: unknown): string {
  const name = (plain as { name?: unknown } | null)?.name;
  return typeof name === 'string' ? name : '';
}

/** Wraps a vault key under a key made from the vault's own password. */
export async function lockVaultKey(
  vaultKey: Bytes,
  vaultPassword: string,
  params: KdfParams = defaultKdf,
  options?: KdfOptions,
): Promise<{ keyWrapped: string; lockKdf: KdfRecord }> {
  const lockKdf = await newKdf(params);
  const { wrapKey: passwordKey } = await derivePasswordKeys(vaultPassword, lockKdf, options);
  return { keyWrapped: await wrapKey(vaultKey, passwordKey), lockKdf };
}

export async function unlockVaultKey(
  keyWrapped: string,
  lockKdf: KdfRecord,
  vaultPassword: string,
  options?: KdfOptions,
): Promise<Bytes> {
  const { wrapKey: passwordKey } = await derivePasswordKeys(vaultPassword, lockKdf, options);
  return unwrapKey(keyWrapped, passwordKey);
}
