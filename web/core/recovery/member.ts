import { ApiError, type ServiceClient } from '../api';
import {
  defaultKdf,
  newRequestKey,
  openAccountKeys,
  openResealedVmk,
  rewrapVmk,
  sealVmkForRecovery,
  type AccountRecord,
  type BoxKeyPair,
  type Bytes,
  type KdfOptions,
  type KdfParams,
} from '../crypto';
import type { Business, OrganisationSession } from '../organisations/business';
import { certifiedRecoveryKey } from './admin';
import { recoveryWords } from './words';

/** Seals the master key to the organisation recovery key, certified by the pinned organisation key. */
export async function enrolRecovery(
  http: ServiceClient,
  session: Pick<OrganisationSession, 'vmk'>,
  business: Pick<Business, 'tenant'> | null,
): Promise<void> {
  const { tenant, key } = await certifiedRecoveryKey(business);
  const sealedVmk = await sealVmkForRecovery(session.vmk, {
    tenantPublicKey: tenant.pin.signPublicKey,
    tenantId: tenant.tenantId,
    recoveryPublicKey: key.publicKey,
    certificate: key.certificate,
  });
  await http.put('/api/me/recovery', { recoveryPublicKey: key.publicKey, sealedVmk });
}

export async function leaveRecovery(http: ServiceClient): Promise<void> {
  await http.del('/api/me/recovery');
}

/** What the member's link page shows before its first step. */
export interface RecoveryLink {
  email: string;
}

/** Kept in memory only: a reload loses it and the request must be started again. */
export interface StartedRecoveryLink {
  keyPair: BoxKeyPair;
  words: string[];
  resetSecret: string;
}

const linkPath = (token: string, step = '') =>
  `/api/recovery/r/${encodeURIComponent(token)}${step}`;

export const getRecoveryLink = (http: ServiceClient, token: string): Promise<RecoveryLink> =>
  http.get<RecoveryLink>(linkPath(token));

/** Registers a fresh request key with the authenticator code; the words come from its public key. */
export async function startRecoveryLink(
  http: ServiceClient,
  token: string,
  code: string,
): Promise<StartedRecoveryLink> {
  const { keyPair, publicKey } = await newRequestKey();
  const { resetSecret } = await http.post<{ resetSecret: string }>(linkPath(token, '/key'), {
    requestPublicKey: publicKey,
    code: code.replace(/\s+/g, ''),
  });
  if (typeof resetSecret !== 'string' || resetSecret === '') throw new ApiError(502, 'bad_answer');
  return { keyPair, words: recoveryWords(publicKey), resetSecret };
}

interface RecoveryAnswer {
  state: string;
  resealedVmk?: string;
  /** The account's public key and wrapped private key. */
  record?: Pick<AccountRecord, 'publicKey' | 'wrappedPrivateKey'>;
}

/**
 * The master key once an administrator answered, else null. It must open the
 * member's own account keys: a key that does not is a cryptographic failure.
 */
export async function pollRecoveryAnswer(
  http: ServiceClient,
  token: string,
  link: Pick<StartedRecoveryLink, 'keyPair'>,
): Promise<Bytes | null> {
  const answer = await http.get<RecoveryAnswer>(linkPath(token, '/answer'));
  if (answer.state !== 'answered') return null;
  if (typeof answer.resealedVmk !== 'string' || !answer.record)
    throw new ApiError(502, 'bad_answer');
  const vmk = await openResealedVmk(answer.resealedVmk, link.keyPair);
  await openAccountKeys(vmk, answer.record);
  return vmk;
}

export async function setRecoveredPassword(
  http: ServiceClient,
  token: string,
  link: Pick<StartedRecoveryLink, 'resetSecret'>,
  vmk: Bytes,
  newPassword: string,
  kdf: KdfParams = defaultKdf,
  options?: KdfOptions,
): Promise<void> {
  const rewrapped = await rewrapVmk(vmk, newPassword, kdf, options);
  await http.post(linkPath(token, '/password'), { resetSecret: link.resetSecret, ...rewrapped });
}
