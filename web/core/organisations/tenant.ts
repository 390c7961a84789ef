import type { ServiceClient } from '../api';
import { verifyMemberCertificate, verifyPolicy, type Bytes, type MemberKeys } from '../crypto';
import { normalisePolicy, type Policy } from './policy';
import { isSignedPolicy, loadTenantPin, saveTenantPin, type TenantPin } from './pin';

/** The service's record of the account's organisation, with at least these members. */
export interface TenantKeys {
  tenantId: string;
  signPublicKey: string;
  [member: string]: unknown;
}

export interface LoadedTenant extends TenantKeys {
  /** The published key differs from the pinned one. */
  keyChanged: boolean;
  pin: TenantPin;
}

export type PolicyProblem = 'key_changed' | 'missing' | 'rollback' | 'bad_signature';

export interface PolicyResult {
  policy: Policy;
  /** "server": the served policy, verified; "pinned": the last accepted one; "none": no policy. */
  source: 'none' | 'pinned' | 'server';
  /** Why the served policy was not used; only with a fallback. */
  problem?: PolicyProblem;
}

function isTenantKeys(value: unknown): value is TenantKeys {
  const keys = value as Partial<TenantKeys> | null;
  return typeof keys?.tenantId === 'string' && typeof keys.signPublicKey === 'string';
}

/** The account's organisation, its key pinned on first sight; undefined outside an organisation. */
export async function loadTenant(
  http: ServiceClient,
  { vmk }: { vmk: Bytes },
): Promise<LoadedTenant | undefined> {
  const keys = await http.get<unknown>('/api/tenant/keys');
  if (!isTenantKeys(keys)) return undefined;
  let pin = await loadTenantPin(http, vmk, keys.tenantId);
  if (!pin) {
    pin = { signPublicKey: keys.signPublicKey, policy: null };
    await saveTenantPin(http, vmk, keys.tenantId, pin);
  }
  return { ...keys, keyChanged: keys.signPublicKey !== pin.signPublicKey, pin };
}

/**
 * The policy to follow: the served one when the pinned key signed it and it is
 * not older than the last accepted one, else the last accepted one with the
 * problem named. Accepting a new version stores it in the pin (and in `tenant.pin`).
 */
export async function loadTenantPolicy(
  http: ServiceClient,
  tenant: LoadedTenant | undefined,
  { vmk }: { vmk: Bytes },
): Promise<PolicyResult> {
  const none: PolicyResult = { policy: normalisePolicy(undefined), source: 'none' };
  if (!tenant) return none;
  const accepted = tenant.pin.policy;
  const fallback = (problem: PolicyProblem): PolicyResult =>
    accepted
      ? { policy: normalisePolicy(accepted.policy), source: 'pinned', problem }
      : { ...none, problem };

  // A new key is never used to verify anything until the pin is replaced.
  if (tenant.keyChanged) return fallback('key_changed');
  const served = await http.get<unknown>('/api/tenant/policy');
  const offered = (served as { policy?: unknown } | null)?.policy;
  if (offered === undefined || offered === null) return accepted ? fallback('missing') : none;
  try {
    if (!isSignedPolicy(served)) throw new TypeError('not a signed policy');
    await verifyPolicy(tenant.pin.signPublicKey, tenant.tenantId, served, {
      minVersion: accepted?.policy.version ?? 0,
    });
  } catch (error) {
    return fallback(
      (error as { code?: unknown }).code === 'POLICY_ROLLBACK' ? 'rollback' : 'bad_signature',
    );
  }
  if (served.policy.version !== accepted?.policy.version) {
    tenant.pin = { ...tenant.pin, policy: { policy: served.policy, signature: served.signature } };
    await saveTenantPin(http, vmk, tenant.tenantId, tenant.pin);
  }
  return { policy: normalisePolicy(served.policy), source: 'server' };
}

/** A member of the organisation, as the members list gives it. */
export interface TenantMember extends Partial<MemberKeys> {
  id: string;
  certificate?: string | null;
}

/** Whether the member's keys carry a valid certificate from the pinned organisation key. */
export async function isCertified(
  tenant: LoadedTenant | undefined,
  member: TenantMember,
): Promise<boolean> {
  if (!tenant || tenant.keyChanged || !member.certificate || !member.signPublicKey) return false;
  try {
    await verifyMemberCertificate(
      tenant.pin.signPublicKey,
      tenant.tenantId,
      member.id,
      { publicKey: member.publicKey ?? '', signPublicKey: member.signPublicKey },
      member.certificate,
    );
    return true;
  } catch {
    return false;
  }
}
