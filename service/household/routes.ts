import type { Accounts } from '../accounts/accounts';
import { emailField } from '../accounts/fields';
import type { Auth } from '../auth/auth';
import type { ServiceContext } from '../context';
import { HttpError, badRequest, notFound } from '../http/errors';
import type { Route } from '../http/router';
import { createTenants } from '../tenants/tenants';
import { idParam } from '../vaults/fields';
import {
  HOUSEHOLD_ROLES,
  createInvites,
  invitableRoles,
  type HouseholdRole,
  type InviteRow,
} from './invites';
import type { MailDrop } from './mailDrop';

const MAX_TOKEN_LENGTH = 128;

const inviteInvalid = (): HttpError => new HttpError(404, 'invite_invalid');
const notAllowed = (): HttpError => new HttpError(403, 'not_allowed');

const roleField = (body: Record<string, unknown>): HouseholdRole => {
  const role = body.role;
  if (!HOUSEHOLD_ROLES.includes(role as HouseholdRole)) throw badRequest();
  return role as HouseholdRole;
};

const inviteView = (row: InviteRow) => ({
  id: row.id,
  email: row.email,
  role: row.role,
  expiresAt: new Date(row.expires_at).toISOString(),
  // Only an admin or the one who sent it may withdraw it.
  invitedBy: row.invited_by,
});

/** What a sign-up with an invitation token needs: the role it gives and how to join. */
export interface HouseholdSignUp {
  /**
   * The role an invitation gives the e-mail; "invite_invalid" for an unknown,
   * spent or lapsed token, "invite_email_mismatch" when it was made for another e-mail.
   */
  check(token: unknown, email: string): { role: HouseholdRole; join(accountId: string): void };
}

/**
 * Households: the caller's household is their organisation. Admins invite
 * members and beneficiaries and set roles; members invite beneficiaries.
 */
export function householdRoutes(
  context: ServiceContext,
  { accounts, auth, mail }: { accounts: Accounts; auth: Auth; mail: MailDrop },
): { routes: Route[]; signUp: HouseholdSignUp } {
  const { db } = context;
  const tenants = createTenants(context);
  const invites = createInvites(context);
  const pendingOf = db.prepare<[string], { id: string; totp_confirmed: number }>(
    `SELECT accounts.id, accounts.totp_confirmed FROM tenant_members
     JOIN accounts ON accounts.id = tenant_members.account_id
     WHERE tenant_members.tenant_id = ? AND tenant_members.offboarded_at IS NULL`,
  );
  const setRole = db.prepare('UPDATE accounts SET role = ? WHERE id = ?');
  const spend = db.prepare('DELETE FROM household_invites WHERE id = ? AND expires_at > ?');

  const callerOf = (request: Parameters<Route['handle']>[0]) => {
    const account = accounts.byId(auth.caller(request).accountId);
    if (!account) throw notFound();
    return account;
  };

  const signUp: HouseholdSignUp = {
    check(token, email) {
      if (typeof token !== 'string' || !token || token.length > MAX_TOKEN_LENGTH) {
        throw inviteInvalid();
      }
      const invite = invites.byToken(token);
      if (!invite) throw inviteInvalid();
      if (invite.email !== email) throw new HttpError(403, 'invite_email_mismatch');
      return {
        role: invite.role,
        join(accountId) {
          // Spent exactly once: a second sign-up racing this one finds it gone.
          if (spend.run(invite.id, context.now()).changes !== 1) throw inviteInvalid();
          tenants.join(invite.tenant_id, accountId);
        },
      };
    },
  };

  const routes: Route[] = [
    {
      method: 'POST',
      pattern: '/api/invites',
      handle(request) {
        const caller = callerOf(request);
        const email = emailField(request.body);
        const role = roleField(request.body);
        if (!(invitableRoles[caller.role] ?? []).includes(role)) throw notAllowed();
        if (email === caller.email) throw new HttpError(409, 'self');
        const tenant = tenants.ensure(caller.id);
        const made = invites.add({ tenantId: tenant.id, email, role, invitedBy: caller.id });
        if (!made) throw new HttpError(409, 'already_invited');
        mail({
          to: email,
          subject: 'You are invited to a household on Tessalock',
          body:
            `${caller.email} invited you to join their household on Tessalock.\n\n` +
            `Open this link to create your account. It works once, for 7 days:\n` +
            `/join?token=${made.token}`,
        });
        return inviteView({
          id: made.id,
          tenant_id: tenant.id,
          email,
          role,
          invited_by: caller.id,
          expires_at: made.expiresAt,
        });
      },
    },
    {
      method: 'GET',
      pattern: '/api/invites',
      handle(request) {
        const caller = callerOf(request);
        if (!(invitableRoles[caller.role] ?? []).length) throw notAllowed();
        const tenant = tenants.ofAccount(caller.id);
        return tenant ? invites.open(tenant.id).map(inviteView) : [];
      },
    },
    {
      method: 'DELETE',
      pattern: '/api/invites/:id',
      handle(request) {
        const caller = callerOf(request);
        const id = idParam(request.params.id);
        const tenant = tenants.ofAccount(caller.id);
        const invite = tenant && invites.inHousehold(tenant.id, id);
        if (!invite) throw notFound();
        if (caller.role !== 'admin' && invite.invited_by !== caller.id) throw notAllowed();
        invites.remove(invite.id);
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/members',
      handle(request) {
        const caller = callerOf(request);
        if (caller.role !== 'admin') throw new HttpError(403, 'admin_only');
        const tenant = tenants.ofAccount(caller.id);
        // Nobody invited yet: the household is the caller alone.
        if (!tenant) {
          const { id, email, role } = caller;
          return [{ id, email, role, pending: !caller.totp_confirmed }];
        }
        const pending = new Map(
          pendingOf.all(tenant.id).map((row) => [row.id, !row.totp_confirmed]),
        );
        return tenants.memberRows(tenant.id).map((row) => ({
          id: row.id,
          email: row.email,
          role: row.role,
          pending: pending.get(row.id) ?? false,
        }));
      },
    },
    {
      method: 'PUT',
      pattern: '/api/members/:id/role',
      handle(request) {
        const caller = callerOf(request);
        if (caller.role !== 'admin') throw new HttpError(403, 'admin_only');
        const id = idParam(request.params.id);
        const role = roleField(request.body);
        if (id === caller.id) throw new HttpError(403, 'own_role');
        const tenant = tenants.ofAccount(caller.id);
        if (!tenant || !tenants.member(tenant.id, id)) throw notFound();
        setRole.run(role, id);
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/join/:token',
      handle(request) {
        const token = request.params.token ?? '';
        const invite = token.length <= MAX_TOKEN_LENGTH ? invites.byToken(token) : undefined;
        if (!invite) throw inviteInvalid();
        return { email: invite.email, tenantName: invite.inviter_email, role: invite.role };
      },
    },
  ];
  return { routes, signUp };
}
