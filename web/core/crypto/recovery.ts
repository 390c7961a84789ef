import { blake2b } from '@noble/hashes/blake2.js';
import { RECOVERY_WORDS_CONTEXT } from './constants';
import { checkPublicKey } from './contacts';
import { encodeB64u, sameBytes, utf8, type Bytes } from './encoding';
import { cryptoError } from './errors';
import { signRecoveryKey, verifyRecoveryKey } from './organisation';
import type { SignKeyPair } from './signing';
import { sodium } from './sodium';
import { newBoxKeyPair, openSealed, sealTo, sealToPublicKey, type BoxKeyPair } from './wrapping';

/** An organisation recovery key as the service publishes it. */
export interface PublishedRecoveryKey {
  tenantPublicKey: string;
  tenantId: string;
  recoveryPublicKey: string;
  certificate: string;
}

/** Seals the recovery private key to each administrator's account key (id to base64url key). */
export async function sealRecoveryForAdmins(
  recovery: BoxKeyPair,
  adminPublicKeys: Record<string, string>,
): Promise<Record<string, string>> {
  const sealed: Record<string, string> = {};
  for (const [adminId, publicKey] of Object.entries(adminPublicKeys)) {
    sealed[adminId] = await sealToPublicKey(publicKey, recovery.privateKey);
  }
  return sealed;
}

export async function createRecoveryKey(
  signing: SignKeyPair,
  tenantId: string,
  adminPublicKeys: Record<string, string>,
): Promise<{
  keyPair: BoxKeyPair;
  publicKey: string;
  certificate: string;
  sealedFor: Record<string, string>;
}> {
  const keyPair = await newBoxKeyPair();
  const publicKey = encodeB64u(keyPair.publicKey);
  return {
    keyPair,
    publicKey,
    certificate: await signRecoveryKey(signing, tenantId, publicKey),
    sealedFor: await sealRecoveryForAdmins(keyPair, adminPublicKeys),
  };
}

/** Opens an administrator's sealed copy and checks it against the published public key. */
export async function openRecoveryKey(
  sealedPrivateKey: string,
  accountKeyPair: BoxKeyPair,
  publishedPublicKey: string,
): Promise<BoxKeyPair> {
  const privateKey = await openSealed(sealedPrivateKey, accountKeyPair);
  const published = checkPublicKey(publishedPublicKey);
  if (privateKey.length !== 32) throw cryptoError('recoveryKeyMismatch');
  const publicKey = (await sodium()).crypto_scalarmult_base(privateKey);
  if (!sameBytes(publicKey, published)) throw cryptoError('recoveryKeyMismatch');
  return { publicKey, privateKey };
}

/** Seals the master key to the organisation recovery key once its certificate verifies. */
export async function sealVmkForRecovery(vmk: Bytes, key: PublishedRecoveryKey): Promise<string> {
  await verifyRecoveryKey(
    key.tenantPublicKey,
    key.tenantId,
    key.recoveryPublicKey,
    key.certificate,
  );
  return sealTo(checkPublicKey(key.recoveryPublicKey), vmk);
}

export async function newRequestKey(): Promise<{ keyPair: BoxKeyPair; publicKey: string }> {
  const keyPair = await newBoxKeyPair();
  return { keyPair, publicKey: encodeB64u(keyPair.publicKey) };
}

/** The 8 bytes that the six words spell: BLAKE2b over the context and the request key. */
export function recoveryWordsDigest(requestPublicKey: string): Bytes {
  const key = checkPublicKey(requestPublicKey);
  const context = utf8(RECOVERY_WORDS_CONTEXT);
  const message = new Uint8Array(context.length + key.length);
  message.set(context);
  message.set(key, context.length);
  return blake2b(message, { dkLen: 8 });
}

function checkedVmk(vmk: Bytes): Bytes {
  if (vmk.length !== 32) throw cryptoError('recoveredKeyLength');
  return vmk;
}

/** Opens a member's enrolment seal with the recovery key and seals it to the request key. */
export async function resealRecoveredVmk(
  sealedVmk: string,
  recovery: BoxKeyPair,
  requestPublicKey: string,
): Promise<string> {
  const target = checkPublicKey(requestPublicKey);
  const vmk = checkedVmk(await openSealed(sealedVmk, recovery));
  return sealTo(target, vmk);
}

export async function openResealedVmk(resealedVmk: string, request: BoxKeyPair): Promise<Bytes> {
  return checkedVmk(await openSealed(resealedVmk, request));
}
