import { createHash, randomBytes, randomUUID } from 'node:crypto';
import type { ServiceContext } from '../context';

export type HouseholdRole = 'admin' | 'member' | 'beneficiary';

export const HOUSEHOLD_ROLES: readonly HouseholdRole[] = ['admin', 'member', 'beneficiary'];

/** Who may invite whom: the roles each role may hand out. */
export const invitableRoles: Record<string, readonly HouseholdRole[]> = {
  admin: ['member', 'beneficiary'],
  member: ['beneficiary'],
  beneficiary: [],
};

/** An invitation link works once, for this long. */
export const INVITE_LIFETIME_MS = 7 * 24 * 60 * 60_000;
const TOKEN_BYTES = 32;

export interface InviteRow {
  id: string;
  tenant_id: string;
  email: string;
  role: HouseholdRole;
  invited_by: string;
  expires_at: number;
}

/** The open invitation an invitation link names, with the household's name. */
export interface OpenInvite extends InviteRow {
  inviter_email: string;
}

const hashOf = (token: string): Buffer => createHash('sha256').update(token, 'utf8').digest();

/**
 * Household invitations. Only the hash of a token is kept, so the table
 * alone opens no household; a spent or withdrawn invitation is deleted.
 */
export function createInvites({ db, now }: ServiceContext) {
  const dropLapsed = db.prepare(
    'DELETE FROM household_invites WHERE email = ? AND expires_at <= ?',
  );
  const insert = db.prepare(
    `INSERT INTO household_invites (id, tenant_id, email, role, token_hash, invited_by, expires_at)
     VALUES (@id, @tenantId, @email, @role, @tokenHash, @invitedBy, @expiresAt)
     ON CONFLICT (email) DO NOTHING`,
  );
  const openOf = db.prepare<[string, number], InviteRow>(
    `SELECT id, tenant_id, email, role, invited_by, expires_at FROM household_invites
     WHERE tenant_id = ? AND expires_at > ? ORDER BY expires_at, email`,
  );
  const byId = db.prepare<[string, string], InviteRow>(
    `SELECT id, tenant_id, email, role, invited_by, expires_at FROM household_invites
     WHERE id = ? AND tenant_id = ?`,
  );
  const remove = db.prepare('DELETE FROM household_invites WHERE id = ?');
  const byToken = db.prepare<[Buffer, number], OpenInvite>(
    `SELECT household_invites.id, tenant_id, household_invites.email, household_invites.role,
       invited_by, expires_at, accounts.email AS inviter_email
     FROM household_invites JOIN accounts ON accounts.id = household_invites.invited_by
     WHERE token_hash = ? AND expires_at > ?`,
  );

  return {
    /** A new invitation and its token (shown once); undefined while the e-mail has an open one. */
    add(invite: { tenantId: string; email: string; role: HouseholdRole; invitedBy: string }) {
      const token = randomBytes(TOKEN_BYTES).toString('base64url');
      const row = {
        ...invite,
        id: randomUUID(),
        tokenHash: hashOf(token),
        expiresAt: now() + INVITE_LIFETIME_MS,
      };
      const added = db.transaction(() => {
        dropLapsed.run(invite.email, now());
        return insert.run(row).changes === 1;
      })();
      return added ? { id: row.id, expiresAt: row.expiresAt, token } : undefined;
    },

    /** The household's invitations that have not lapsed. */
    open(tenantId: string): InviteRow[] {
      return openOf.all(tenantId, now());
    },

    /** An invitation of this household, lapsed or not. */
    inHousehold(tenantId: string, id: string): InviteRow | undefined {
      return byId.get(id, tenantId);
    },

    remove(id: string): void {
      remove.run(id);
    },

    /** The open invitation a token names. */
    byToken(token: string): OpenInvite | undefined {
      return byToken.get(hashOf(token), now());
    },
  };
}

export type Invites = ReturnType<typeof createInvites>;
