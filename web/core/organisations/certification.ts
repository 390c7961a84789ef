import { ApiError, type ServiceClient } from '../api';
import { createTenantSigningKey, signMemberCertificate } from '../crypto';
import { checkContactKey, isKeyChanged, loadContactPins } from '../sharing';
import { loadBusiness, signingKeyOf, type Business, type OrganisationSession } from './business';
import { listTenantMembers, memberRecords } from './members';

export interface CertifyResult {
  certified: number;
  /** E-mails of members who never signed in. */
  waiting: string[];
  /** E-mails of members whose key is not the one seen before. */
  refused: string[];
}

/** Signs a certificate for each member that has none that verifies, over their checked keys. */
export async function certifyMembers(
  http: ServiceClient,
  session: OrganisationSession,
  business: Business,
): Promise<CertifyResult> {
  const signing = signingKeyOf(business);
  const tenant = business.tenant;
  if (!tenant || tenant.keyChanged) throw new ApiError(403, 'no_tenant_key');
  const pins = await loadContactPins(http, session);
  const result: CertifyResult = { certified: 0, waiting: [], refused: [] };
  for (const member of await listTenantMembers(http, session, business)) {
    if (member.certified) continue;
    if (member.waiting || !member.signPublicKey) {
      result.waiting.push(member.email);
      continue;
    }
    let publicKey: string;
    if (member.self) {
      if (member.publicKey !== session.me.record.publicKey) {
        result.refused.push(member.email);
        continue;
      }
      publicKey = member.publicKey;
    } else {
      try {
        publicKey = (await checkContactKey(http, session, member, pins)).publicKey;
      } catch (error) {
        if (!isKeyChanged(error)) throw error;
        result.refused.push(member.email);
        continue;
      }
    }
    const certificate = await signMemberCertificate(signing, tenant.tenantId, member.id, {
      publicKey,
      signPublicKey: member.signPublicKey,
    });
    await http.put(`/api/tenant/members/${encodeURIComponent(member.id)}/certificate`, {
      certificate,
    });
    result.certified += 1;
  }
  return result;
}

/**
 * Sets up business features: an organisation signing key sealed to every
 * administrator's checked key, then a certificate for each member.
 */
export async function createTenantKeys(
  http: ServiceClient,
  session: OrganisationSession,
): Promise<Business> {
  const pins = await loadContactPins(http, session);
  // Outside an organisation the list is empty: the user founds it alone.
  const adminKeys: Record<string, string> =
    session.me.role === 'admin' ? { [session.me.id]: session.me.record.publicKey } : {};
  for (const member of await memberRecords(http)) {
    if (member.role !== 'admin') continue;
    adminKeys[member.id] =
      member.id === session.me.id
        ? session.me.record.publicKey
        : (await checkContactKey(http, session, member, pins)).publicKey;
  }
  const made = await createTenantSigningKey(adminKeys);
  await http.put('/api/tenant/keys', { signPublicKey: made.publicKey, sealed: made.sealedFor });
  await certifyMembers(http, session, await loadBusiness(http, session));
  return loadBusiness(http, session);
}
