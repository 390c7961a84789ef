import { ApiError, type ServiceClient } from '../api';
import {
  openTenantSigningKey,
  signPolicy,
  type BoxKeyPair,
  type Bytes,
  type SignKeyPair,
} from '../crypto';
import { normalisePolicy, type Policy } from './policy';
import { loadTenant, loadTenantPolicy, type LoadedTenant, type PolicyResult } from './tenant';

/** What the organisation operations need of the signed-in session. */
export interface OrganisationSession {
  vmk: Bytes;
  keyPair: BoxKeyPair;
  me: { id: string; email: string; role: string; record: { publicKey: string } };
}

/** The organisation state the business operations and screens share. */
// A type, not an interface, so that it fits wherever loose state is kept.
export type Business = {
  /** None outside an organisation with business features. */
  tenant: LoadedTenant | null;
  policy: PolicyResult;
  /** The organisation signing key, when this account holds it. */
  signing: SignKeyPair | null;
  signingProblem: 'key_mismatch' | null;
  recovery: { available: boolean; enrolled: boolean } | null;
};

/** Operations that sign need the organisation key opened by this account. */
export function signingKeyOf(business: Pick<Business, 'signing'> | null): SignKeyPair {
  if (!business?.signing) throw new ApiError(403, 'no_tenant_key');
  return business.signing;
}

/** Operations that trust certificates need an organisation whose key has not changed. */
export function trustedTenantOf(business: Pick<Business, 'tenant'> | null): LoadedTenant {
  const tenant = business?.tenant;
  if (!tenant || tenant.keyChanged) throw new ApiError(409, 'no_tenant_key');
  return tenant;
}

const sealedSign = (tenant: LoadedTenant): string | null => {
  const sign = (tenant.sealed as { sign?: unknown } | undefined)?.sign;
  return typeof sign === 'string' && sign !== '' ? sign : null;
};

/** The organisation's keys and policy, the recovery enrolment, and the signing key when held. */
export async function loadBusiness(
  http: ServiceClient,
  session: Pick<OrganisationSession, 'vmk' | 'keyPair'>,
): Promise<Business> {
  const { vmk } = session;
  const tenant = (await loadTenant(http, { vmk })) ?? null;
  const policy = await loadTenantPolicy(http, tenant ?? undefined, { vmk });
  // The enrolment only decides a banner: a failed look-up must not cost the
  // member the organisation's policy.
  const recovery = tenant?.recovery
    ? await http
        .get<{ available: boolean; enrolled: boolean }>('/api/me/recovery')
        .catch(() => null)
    : null;
  let signing: SignKeyPair | null = null;
  let signingProblem: Business['signingProblem'] = null;
  const sealed = tenant && !tenant.keyChanged ? sealedSign(tenant) : null;
  if (tenant && sealed) {
    try {
      signing = await openTenantSigningKey(sealed, session.keyPair, tenant.pin.signPublicKey);
    } catch {
      signingProblem = 'key_mismatch';
    }
  }
  return { tenant, policy, signing, signingProblem, recovery };
}

/** The policy version after the served one and the pinned one, whichever is newer. */
export function nextPolicyVersion(served: unknown, pinned: number | undefined): number {
  const version = (served as { policy?: { version?: unknown } } | null)?.policy?.version;
  const servedVersion = Number.isSafeInteger(version) ? (version as number) : 0;
  return 1 + Math.max(servedVersion, pinned ?? 0);
}

/**
 * Signs the edited policy under the next version and stores it; returns the
 * business state as loaded afterwards.
 */
export async function publishTenantPolicy(
  http: ServiceClient,
  session: OrganisationSession,
  business: Business,
  policy: Partial<Policy>,
): Promise<Business> {
  const signing = signingKeyOf(business);
  const tenant = trustedTenantOf(business);
  const { version: _dropped, ...rules } = normalisePolicy({ ...policy, version: 1 });
  const served = await http.get<unknown>('/api/tenant/policy');
  const version = nextPolicyVersion(served, tenant.pin.policy?.policy.version);
  await http.put(
    '/api/tenant/policy',
    await signPolicy(signing, tenant.tenantId, { ...rules, version }),
  );
  return loadBusiness(http, session);
}
