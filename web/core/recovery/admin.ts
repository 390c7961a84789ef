import { ApiError, type ServiceClient } from '../api';
import {
  createRecoveryKey,
  openRecoveryKey,
  sealRecoveryForAdmins,
  verifyRecoveryKey,
  type BoxKeyPair,
} from '../crypto';
import {
  loadBusiness,
  signingKeyOf,
  trustedTenantOf,
  type Business,
  type OrganisationSession,
} from '../organisations/business';
import { memberRecords } from '../organisations/members';
import { isCertified, type LoadedTenant } from '../organisations/tenant';
import { checkContactKey, loadContactPins } from '../sharing';
import { answerWithWords } from './words';

/** The organisation recovery key as /api/tenant/keys publishes it. */
export interface TenantRecoveryKey {
  publicKey: string;
  certificate: string;
}

export type RecoveryState = 'started' | 'keyed' | 'answered' | 'done' | 'cancelled' | 'expired';

/** A request in the administrators' list. */
export interface RecoveryRequest {
  id: string;
  userId: string;
  email: string;
  state: RecoveryState;
  /** The member's enrolment seal. */
  sealedVmk: string;
  /** Present once the member's device registered its request key. */
  requestPublicKey: string | null;
}

const noRecoveryKey = () => new ApiError(409, 'no_recovery_key');

function recoveryKeyOf(tenant: LoadedTenant): TenantRecoveryKey {
  const key = tenant.recovery as Partial<TenantRecoveryKey> | null | undefined;
  if (typeof key?.publicKey !== 'string' || typeof key.certificate !== 'string')
    throw noRecoveryKey();
  return { publicKey: key.publicKey, certificate: key.certificate };
}

/**
 * The organisation recovery key after its certificate verifies against the
 * pinned organisation key; without a trusted organisation or a recovery key,
 * "no_recovery_key".
 */
export async function certifiedRecoveryKey(
  business: Pick<Business, 'tenant'> | null,
): Promise<{ tenant: LoadedTenant; key: TenantRecoveryKey }> {
  const tenant = business?.tenant;
  if (!tenant || tenant.keyChanged) throw noRecoveryKey();
  const key = recoveryKeyOf(tenant);
  await verifyRecoveryKey(
    tenant.pin.signPublicKey,
    tenant.tenantId,
    key.publicKey,
    key.certificate,
  );
  return { tenant, key };
}

/** Every administrator's checked account key: a changed key stops it with KEY_CHANGED. */
async function adminKeys(
  http: ServiceClient,
  session: OrganisationSession,
): Promise<Record<string, string>> {
  const pins = await loadContactPins(http, session);
  const keys: Record<string, string> = {};
  for (const member of await memberRecords(http)) {
    if (member.role !== 'admin') continue;
    keys[member.id] =
      member.id === session.me.id
        ? session.me.record.publicKey
        : (await checkContactKey(http, session, member, pins)).publicKey;
  }
  return keys;
}

export async function enableTenantRecovery(
  http: ServiceClient,
  session: OrganisationSession,
  business: Business,
): Promise<Business> {
  const signing = signingKeyOf(business);
  const tenant = trustedTenantOf(business);
  const made = await createRecoveryKey(signing, tenant.tenantId, await adminKeys(http, session));
  await http.put('/api/tenant/recovery', {
    publicKey: made.publicKey,
    certificate: made.certificate,
    sealed: made.sealedFor,
  });
  return loadBusiness(http, session);
}

export async function disableTenantRecovery(
  http: ServiceClient,
  session: OrganisationSession,
): Promise<Business> {
  await http.del('/api/tenant/recovery');
  return loadBusiness(http, session);
}

export async function requestMemberRecovery(http: ServiceClient, userId: string): Promise<string> {
  const { id } = await http.post<{ id: string }>('/api/tenant/recovery/requests', { userId });
  return id;
}

export const listRecoveryRequests = (http: ServiceClient): Promise<RecoveryRequest[]> =>
  http.get<RecoveryRequest[]>('/api/tenant/recovery/requests');

export async function cancelRecoveryRequest(http: ServiceClient, id: string): Promise<void> {
  await http.post(`/api/tenant/recovery/requests/${encodeURIComponent(id)}/cancel`, {});
}

const sealedRecoveryOf = (tenant: LoadedTenant): string | null => {
  const sealed = (tenant.sealed as { recovery?: unknown } | undefined)?.recovery;
  return typeof sealed === 'string' && sealed !== '' ? sealed : null;
};

/** This administrator's copy of the recovery private key, checked against the published key. */
async function openOwnRecoveryKey(
  session: Pick<OrganisationSession, 'keyPair'>,
  tenant: LoadedTenant,
  key: TenantRecoveryKey,
): Promise<BoxKeyPair> {
  const sealed = sealedRecoveryOf(tenant);
  if (!sealed) throw noRecoveryKey();
  return openRecoveryKey(sealed, session.keyPair, key.publicKey);
}

/**
 * Re-seals the member's master key to the request key once the words the
 * member read aloud match that key. Checks run in this order: words, then the
 * recovery key's certificate, then this administrator's copy of the key.
 */
export async function answerRecoveryRequest(
  http: ServiceClient,
  session: Pick<OrganisationSession, 'keyPair'>,
  business: Pick<Business, 'tenant'>,
  request: Pick<RecoveryRequest, 'id' | 'sealedVmk' | 'requestPublicKey'>,
  typed: string,
): Promise<void> {
  const tenant = business.tenant;
  if (!tenant || tenant.keyChanged) throw noRecoveryKey();
  if (!sealedRecoveryOf(tenant)) throw noRecoveryKey();
  recoveryKeyOf(tenant);
  if (!request.requestPublicKey) throw new ApiError(409, 'not_keyed');
  const requestPublicKey = request.requestPublicKey;
  const resealedVmk = await answerWithWords(
    request.sealedVmk,
    async () => {
      const { key } = await certifiedRecoveryKey(business);
      return openOwnRecoveryKey(session, tenant, key);
    },
    requestPublicKey,
    typed,
  );
  await http.post(`/api/tenant/recovery/requests/${encodeURIComponent(request.id)}/answer`, {
    resealedVmk,
  });
}

/**
 * Hands the recovery key to administrators who joined after it was made: its
 * private key sealed to each one's account key. Only administrators whose keys
 * the organisation key certified are handed it, and a key that changed since it
 * was first seen stops it with KEY_CHANGED. Nothing happens unless this
 * administrator holds a copy. Answers how many copies were added.
 */
export async function sealRecoveryForNewAdmins(
  http: ServiceClient,
  session: OrganisationSession,
  business: Pick<Business, 'tenant'>,
): Promise<number> {
  const tenant = business.tenant;
  if (!tenant || tenant.keyChanged || !tenant.recovery || !sealedRecoveryOf(tenant)) return 0;
  const { missing } = await http.get<{ missing: string[] }>('/api/tenant/recovery/sealed');
  if (!Array.isArray(missing) || missing.length === 0) return 0;
  const { key } = await certifiedRecoveryKey(business);
  const keyPair = await openOwnRecoveryKey(session, tenant, key);
  const pins = await loadContactPins(http, session);
  const keys: Record<string, string> = {};
  for (const member of await memberRecords(http)) {
    if (member.role !== 'admin' || member.id === session.me.id) continue;
    if (!missing.includes(member.id) || !(await isCertified(tenant, member))) continue;
    keys[member.id] = (await checkContactKey(http, session, member, pins)).publicKey;
  }
  if (Object.keys(keys).length === 0) return 0;
  await http.post('/api/tenant/recovery/sealed', {
    publicKey: key.publicKey,
    sealed: await sealRecoveryForAdmins(keyPair, keys),
  });
  return Object.keys(keys).length;
}
