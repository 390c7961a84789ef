import { canonicalJson } from './canonicalJson';
import { SIGNATURE_CONTEXTS } from './constants';
import { decodeB64u, encodeB64u, sameBytes, type Bytes } from './encoding';
import { cryptoError } from './errors';
import {
  newSignKeyPair,
  signDetached,
  signedKeyBytes,
  signKeyPairFromSeed,
  verifyDetached,
  type SignKeyPair,
} from './signing';
import { openSealed, sealToPublicKey, type BoxKeyPair } from './wrapping';

/** A member's published keys: X25519 account key and Ed25519 signing key, base64url. */
export interface MemberKeys {
  publicKey: string;
  signPublicKey: string;
}

export interface SignedPolicy<P extends { version: number } = { version: number }> {
  policy: P;
  signature: string;
}

/** Seals the 32-byte seed of an organisation signing key to an administrator's account key. */
export async function sealTenantSeed(seed: Bytes, adminPublicKey: string): Promise<string> {
  return sealToPublicKey(adminPublicKey, seed);
}

export async function createTenantSigningKey(
  adminPublicKeys: Record<string, string>,
): Promise<{ keyPair: SignKeyPair; publicKey: string; sealedFor: Record<string, string> }> {
  const keyPair = await newSignKeyPair();
  const seed = keyPair.privateKey.slice(0, 32);
  const sealedFor: Record<string, string> = {};
  for (const [adminId, publicKey] of Object.entries(adminPublicKeys)) {
    sealedFor[adminId] = await sealTenantSeed(seed, publicKey);
  }
  return { keyPair, publicKey: encodeB64u(keyPair.publicKey), sealedFor };
}

export async function openTenantSigningKey(
  sealedSeed: string,
  accountKeyPair: BoxKeyPair,
  publishedPublicKey: string,
): Promise<SignKeyPair> {
  const keyPair = await signKeyPairFromSeed(await openSealed(sealedSeed, accountKeyPair));
  const published = decodeB64u(publishedPublicKey);
  if (published.length !== 32 || !sameBytes(published, keyPair.publicKey))
    throw cryptoError('tenantKeyMismatch');
  return keyPair;
}

export async function signMemberCertificate(
  organisationPair: SignKeyPair,
  organisationId: string,
  memberId: string,
  keys: MemberKeys,
): Promise<string> {
  return signDetached(
    organisationPair.privateKey,
    SIGNATURE_CONTEXTS.memberCertificate,
    organisationId,
    memberId,
    decodeB64u(keys.publicKey),
    decodeB64u(keys.signPublicKey),
  );
}

export async function verifyMemberCertificate(
  organisationPublicKey: string,
  organisationId: string,
  memberId: string,
  keys: MemberKeys,
  certificate: string,
): Promise<void> {
  await verifyDetached(
    organisationPublicKey,
    certificate,
    SIGNATURE_CONTEXTS.memberCertificate,
    organisationId,
    memberId,
    await signedKeyBytes(keys.publicKey),
    await signedKeyBytes(keys.signPublicKey),
  );
}

function isPolicyVersion(version: unknown, atLeast: number): boolean {
  return Number.isSafeInteger(version) && (version as number) >= atLeast;
}

export async function signPolicy<P extends { version: number }>(
  organisationPair: SignKeyPair,
  organisationId: string,
  policy: P,
): Promise<SignedPolicy<P>> {
  if (!isPolicyVersion(policy.version, 1)) throw cryptoError('policyVersion');
  const signature = await signDetached(
    organisationPair.privateKey,
    SIGNATURE_CONTEXTS.policy,
    organisationId,
    canonicalJson(policy),
  );
  return { policy, signature };
}

/** Checks the signature first, then refuses a version older than one already accepted. */
export async function verifyPolicy<P extends { version: number }>(
  organisationPublicKey: string,
  organisationId: string,
  signed: SignedPolicy<P>,
  { minVersion = 0 }: { minVersion?: number } = {},
): Promise<P> {
  await verifyDetached(
    organisationPublicKey,
    signed.signature,
    SIGNATURE_CONTEXTS.policy,
    organisationId,
    canonicalJson(signed.policy),
  );
  if (!isPolicyVersion(signed.policy.version, minVersion)) throw cryptoError('policyRollback');
  return signed.policy;
}

export async function signRecoveryKey(
  organisationPair: SignKeyPair,
  organisationId: string,
  recoveryPublicKey: string,
): Promise<string> {
  const keyBytes = decodeB64u(recoveryPublicKey);
  return signDetached(
    organisationPair.privateKey,
    SIGNATURE_CONTEXTS.recoveryKey,
    organisationId,
    keyBytes,
  );
}

export async function verifyRecoveryKey(
  organisationPublicKey: string,
  organisationId: string,
  recoveryPublicKey: string,
  certificate: string,
): Promise<void> {
  await verifyDetached(
    organisationPublicKey,
    certificate,
    SIGNATURE_CONTEXTS.recoveryKey,
    organisationId,
    await signedKeyBytes(recoveryPublicKey),
  );
}
