import type { ServiceClient } from '../api';

export type HouseholdRole = 'admin' | 'member' | 'beneficiary';

/** The roles in the order they are offered, with the words an invitation gives each. */
export const roleLabels: Record<HouseholdRole, string> = {
  admin: 'Admin: invites people and manages roles',
  member: 'Member: a vault of their own',
  beneficiary: 'Beneficiary: free; receives what is shared with them and what is left to them',
};

export const householdRoles = Object.keys(roleLabels) as HouseholdRole[];

/** Who may invite whom. The service enforces it; the panel only offers these. */
export const invitableRoles: Record<HouseholdRole, readonly HouseholdRole[]> = {
  admin: ['member', 'beneficiary'],
  member: ['beneficiary'],
  beneficiary: [],
};

/** The roles an account with `role` may invite; none for a role the household does not know. */
export function rolesInvitableBy(role: string): readonly HouseholdRole[] {
  return invitableRoles[role as HouseholdRole] ?? [];
}

/** An open invitation; the link it sent works once, until `expiresAt`. */
export interface HouseholdInvite {
  id: string;
  email: string;
  role: HouseholdRole;
  expiresAt: string;
  /** The account that sent it; with an admin, the only one who may withdraw it. */
  invitedBy?: string;
}

export interface HouseholdMember {
  id: string;
  email: string;
  role: HouseholdRole;
  /** Has not finished signing up. */
  pending: boolean;
}

export function invite(
  http: ServiceClient,
  email: string,
  role: HouseholdRole,
): Promise<HouseholdInvite> {
  return http.post('/api/invites', { email, role });
}

export function listInvites(http: ServiceClient): Promise<HouseholdInvite[]> {
  return http.get('/api/invites');
}

export async function withdrawInvite(http: ServiceClient, id: string): Promise<void> {
  await http.del(`/api/invites/${encodeURIComponent(id)}`);
}

export function listMembers(http: ServiceClient): Promise<HouseholdMember[]> {
  return http.get('/api/members');
}

export async function setMemberRole(
  http: ServiceClient,
  id: string,
  role: HouseholdRole,
): Promise<void> {
  await http.put(`/api/members/${encodeURIComponent(id)}/role`, { role });
}
