import { decodeB64u, encodeB64u, sameBytes, type Bytes } from './encoding';
import { cryptoError } from './errors';
import {
  defaultKdf,
  derivePasswordKeys,
  newKdf,
  type KdfOptions,
  type KdfParams,
  type KdfRecord,
} from './kdf';
import { sodium } from './sodium';
import { newBoxKeyPair, unwrapKey, wrapKey, type BoxKeyPair } from './wrapping';

/** What the service stores for an account and returns at sign-in. */
export interface AccountRecord {
  kdf: KdfRecord;
  wrappedVmk: string;
  /** base64url X25519 public key */
  publicKey: string;
  wrappedPrivateKey: string;
}

export interface AccountSession {
  vmk: Bytes;
  keyPair: BoxKeyPair;
}

export async function createAccountKeys(
  password: string,
  params: KdfParams = defaultKdf,
  options?: KdfOptions,
): Promise<{ record: AccountRecord; authKey: string; session: AccountSession }> {
  const s = await sodium();
  const kdf = await newKdf(params);
  const { authKey, wrapKey: kek } = await derivePasswordKeys(password, kdf, options);
  const vmk = s.randombytes_buf(32);
  const keyPair = await newBoxKeyPair();
  const record: AccountRecord = {
    kdf,
    wrappedVmk: await wrapKey(vmk, kek),
    publicKey: encodeB64u(keyPair.publicKey),
    wrappedPrivateKey: await wrapKey(keyPair.privateKey, vmk),
  };
  return { record, authKey: encodeB64u(authKey), session: { vmk, keyPair } };
}

export async function unlockAccount(kek: Bytes, record: AccountRecord): Promise<AccountSession> {
  return openAccountKeys(await unwrapKey(record.wrappedVmk, kek), record);
}

/** Opens the account private key and checks it against the published public key. */
export async function openAccountKeys(
  vmk: Bytes,
  record: Pick<AccountRecord, 'publicKey' | 'wrappedPrivateKey'>,
): Promise<AccountSession> {
  const s = await sodium();
  const privateKey = await unwrapKey(record.wrappedPrivateKey, vmk);
  const publicKey = s.crypto_scalarmult_base(privateKey);
  if (!sameBytes(publicKey, decodeB64u(record.publicKey))) throw cryptoError('publicKeyMismatch');
  return { vmk, keyPair: { publicKey, privateKey } };
}

/** A password change: the same master key wrapped under the new password, with a fresh salt. */
export async function rewrapVmk(
  vmk: Bytes,
  newPassword: string,
  params: KdfParams = defaultKdf,
  options?: KdfOptions,
): Promise<{ kdf: KdfRecord; authKey: string; wrappedVmk: string }> {
  const kdf = await newKdf(params);
  const { authKey, wrapKey: kek } = await derivePasswordKeys(newPassword, kdf, options);
  return { kdf, authKey: encodeB64u(authKey), wrappedVmk: await wrapKey(vmk, kek) };
}
