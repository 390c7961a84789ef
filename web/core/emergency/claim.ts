import { makeSession, signUp, type AccountInfo, type Session, type SignUpResult } from '../account';
import type { ServiceClient } from '../api';
import {
  CryptoError,
  defaultKdf,
  encodeB64u,
  rewrapVmk,
  sealToPublicKey,
  type AccountRecord,
  type Bytes,
  type KdfParams,
} from '../crypto';
import { combineParts, openSealedVmk } from '../kits';
import { checkOwnerKey } from './ownerKey';
import { fingerprintsOf, normaliseRequestCode, requestPath } from './requests';

/** The owner as a claim answers it. */
export type OwnerRecord = AccountRecord & { email: string };

type GrantSession = Pick<Session, 'keyPair'>;

/** The VMK, checked against the owner, goes back sealed to this account's own key only. */
async function grant(
  http: ServiceClient,
  session: GrantSession,
  code: string,
  vmk: Bytes,
  owner: OwnerRecord,
): Promise<string> {
  await checkOwnerKey(vmk, owner);
  const sealedVmk = await sealToPublicKey(encodeB64u(session.keyPair.publicKey), vmk);
  await http.post(requestPath(code, '/grant'), { sealedVmk });
  return owner.email;
}

export async function claimAndGrant(
  http: ServiceClient,
  session: GrantSession,
  code: string,
  parts: readonly string[],
): Promise<{ ownerEmail: string }> {
  const fingerprints = await fingerprintsOf(parts);
  const answer = await http.post<{ wrappedVmk: string; owner: OwnerRecord }>(
    requestPath(code, '/claim'),
    { fingerprints },
  );
  const vmk = await combineParts(parts, answer.wrappedVmk);
  return { ownerEmail: await grant(http, session, code, vmk, answer.owner) };
}

/** A nomination as the nominated account sees it. */
export interface Nomination {
  id: string;
  ownerEmail: string;
  delayDays: number;
  latest: { code: string; state: string; releaseAt: string | null } | null;
}

export async function claimAsNominee(
  http: ServiceClient,
  session: GrantSession,
  nomination: Nomination,
): Promise<string> {
  const code = nomination.latest?.code;
  if (!code) throw new CryptoError('NOT_RELEASED', 'No request has been made for this vault');
  const answer = await http.post<{ sealedVmk: string; owner: OwnerRecord }>(
    requestPath(code, '/claim'),
    {},
  );
  const vmk = await openSealedVmk(answer.sealedVmk, session.keyPair);
  return grant(http, session, code, vmk, answer.owner);
}

export interface EmergencySignUp {
  email: string;
  password: string;
  kdf?: KdfParams;
  code: string;
  parts: readonly string[];
}

export async function signUpForEmergency(
  http: ServiceClient,
  { email, password, kdf, code, parts }: EmergencySignUp,
): Promise<SignUpResult> {
  const fingerprints = await fingerprintsOf(parts);
  return signUp(http, {
    email,
    password,
    ...(kdf ? { kdf } : {}),
    emergencyCode: normaliseRequestCode(code),
    fingerprints,
  });
}

export interface OwnRecovery {
  code: string;
  parts: readonly string[];
  totpCode: string;
  newPassword: string;
  kdf?: KdfParams;
}

/** Opens one's own vault with the kit's parts and sets a new password; the browser ends signed in. */
export async function recoverOwnVault(
  http: ServiceClient,
  { code, parts, totpCode, newPassword, kdf = defaultKdf }: OwnRecovery,
): Promise<Session> {
  const fingerprints = await fingerprintsOf(parts);
  const answer = await http.post<{ wrappedVmk: string; record: AccountRecord }>(
    requestPath(code, '/recover'),
    { fingerprints, code: totpCode.replace(/\s+/g, '') },
  );
  const vmk = await combineParts(parts, answer.wrappedVmk);
  await checkOwnerKey(vmk, answer.record);
  const rewrapped = await rewrapVmk(vmk, newPassword, kdf);
  await http.post(requestPath(code, '/recover/password'), rewrapped);
  const me = await http.get<AccountInfo>('/api/me');
  return makeSession(me, await checkOwnerKey(vmk, me.record));
}
