import type { ServiceClient } from '../api';
import type { Business, OrganisationSession } from './business';
import { isCertified, type TenantMember } from './tenant';

/** A member of the organisation as the business screen shows it. */
export interface OrganisationMember extends TenantMember {
  email: string;
  role: string;
  publicKey: string;
  /** The member agreed to administrator recovery. */
  recovery: boolean;
  self: boolean;
  /** The certificate verifies against the pinned organisation key. */
  certified: boolean;
  /** The member has not signed in once yet, so there is no signing key to certify. */
  waiting: boolean;
}

export interface MemberRecord {
  id: string;
  email: string;
  role: string;
  publicKey: string;
  signPublicKey?: string;
  certificate?: string | null;
  recovery?: boolean;
}

export const memberRecords = (http: ServiceClient): Promise<MemberRecord[]> =>
  http.get<MemberRecord[]>('/api/tenant/members');

export async function listTenantMembers(
  http: ServiceClient,
  session: OrganisationSession,
  business: Pick<Business, 'tenant'>,
): Promise<OrganisationMember[]> {
  const records = await memberRecords(http);
  return Promise.all(
    records.map(async (record) => ({
      ...record,
      recovery: record.recovery === true,
      self: record.id === session.me.id,
      certified: await isCertified(business.tenant ?? undefined, record),
      waiting: !record.signPublicKey,
    })),
  );
}
