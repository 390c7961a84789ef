import type { BusinessState } from '../app/businessState';
import type { Session } from '../core/account';
import type { ServiceClient } from '../core/api';
import { openTenantSigningKey, type SignKeyPair } from '../core/crypto';
import {
  loadTenant,
  loadTenantPolicy,
  type LoadedTenant,
  type PolicyResult,
} from '../core/organisations';

/** The organisation state the screens share. */
export interface LoadedBusiness extends BusinessState {
  /** None outside an organisation with business features. */
  tenant: LoadedTenant | null;
  policy: PolicyResult;
  /** The organisation signing key, when this account holds it. */
  signing: SignKeyPair | null;
  signingProblem: 'key_mismatch' | null;
  recovery: { available: boolean; enrolled: boolean } | null;
}

const sealedSign = (tenant: LoadedTenant): string | null => {
  const sign = (tenant.sealed as { sign?: unknown } | undefined)?.sign;
  return typeof sign === 'string' && sign !== '' ? sign : null;
};

/** The organisation's keys and policy, the recovery enrolment, and the signing key when held. */
export async function loadBusiness(http: ServiceClient, session: Session): Promise<LoadedBusiness> {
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
  let signingProblem: LoadedBusiness['signingProblem'] = null;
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
