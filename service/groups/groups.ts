import { randomUUID } from 'node:crypto';
import type { ServiceContext } from '../context';
import { HttpError } from '../http/errors';
import type { Access, FolderRow } from '../vaults/access';
import type { Clock } from '../vaults/clock';

export interface GroupRow {
  id: string;
  tenant_id: string;
  name: string;
}

/** A group member with what a sharer needs to seal to it and check its certificate. */
export interface GroupMemberRow {
  id: string;
  email: string;
  role: string;
  record: string;
  sign_public_key: string | null;
  certificate: string | null;
}

export interface PendingSealRow extends GroupMemberRow {
  folder_id: string;
  group_id: string;
  key_version: number;
}

export interface Seal {
  userId: string;
  sealedFolderKey: string;
}

/** Changes to who may read a folder: the folders and the accounts that lost or gained access. */
export interface AccessChange {
  folders: string[];
  touched: string[];
}

/**
 * Groups of an organisation, the folders granted to them, and the shares made
 * through those grants. A share made through a group carries the group's id,
 * so that it goes when the member leaves the group or the group goes.
 */
export function createGroups({ db, now }: ServiceContext, clock: Clock) {
  const statements = {
    list: db.prepare<[string], GroupRow>(
      'SELECT id, tenant_id, name FROM groups WHERE tenant_id = ? ORDER BY name, id',
    ),
    byId: db.prepare<[string], GroupRow>('SELECT id, tenant_id, name FROM groups WHERE id = ?'),
    memberIds: db.prepare<[string], { account_id: string }>(
      'SELECT account_id FROM group_members WHERE group_id = ? ORDER BY account_id',
    ),
    members: db.prepare<[string], GroupMemberRow>(
      `SELECT a.id, a.email, a.role, a.record, a.sign_public_key, t.certificate
       FROM group_members g JOIN accounts a ON a.id = g.account_id
       LEFT JOIN tenant_members t ON t.account_id = a.id AND t.offboarded_at IS NULL
       WHERE g.group_id = ? ORDER BY a.email`,
    ),
    insert: db.prepare('INSERT INTO groups (id, tenant_id, name, created_at) VALUES (?, ?, ?, ?)'),
    named: db.prepare<[string, string], { id: string }>(
      'SELECT id FROM groups WHERE tenant_id = ? AND name = ?',
    ),
    remove: db.prepare('DELETE FROM groups WHERE id = ?'),
    addMember: db.prepare(
      'INSERT OR IGNORE INTO group_members (group_id, account_id) VALUES (?, ?)',
    ),
    removeMember: db.prepare('DELETE FROM group_members WHERE group_id = ? AND account_id = ?'),
    sharesOfGroup: db.prepare<[string], { folder_id: string; account_id: string }>(
      'SELECT folder_id, account_id FROM folder_shares WHERE group_id = ?',
    ),
    sharesOfMember: db.prepare<[string, string], { folder_id: string; account_id: string }>(
      'SELECT folder_id, account_id FROM folder_shares WHERE group_id = ? AND account_id = ?',
    ),
    sharesOfGrant: db.prepare<[string, string], { folder_id: string; account_id: string }>(
      'SELECT folder_id, account_id FROM folder_shares WHERE group_id = ? AND folder_id = ?',
    ),
    dropShare: db.prepare('DELETE FROM folder_shares WHERE folder_id = ? AND account_id = ?'),
    tombstone: db.prepare(
      'INSERT INTO tombstones (seq, account_id, kind, record_id) VALUES (?, ?, ?, ?)',
    ),
    holders: db.prepare<[string, string], { account_id: string }>(
      `SELECT m.account_id FROM folders f JOIN vault_members m ON m.vault_id = f.vault_id WHERE f.id = ?
       UNION SELECT account_id FROM folder_shares WHERE folder_id = ?`,
    ),
    grant: db.prepare<[string, string], { access: Access; granted_by: string }>(
      'SELECT access, granted_by FROM group_grants WHERE folder_id = ? AND group_id = ?',
    ),
    insertGrant: db.prepare(
      'INSERT INTO group_grants (folder_id, group_id, access, granted_by) VALUES (?, ?, ?, ?)',
    ),
    dropGrant: db.prepare('DELETE FROM group_grants WHERE folder_id = ? AND group_id = ?'),
    insertShare: db.prepare(
      `INSERT INTO folder_shares (folder_id, account_id, sealed_folder_key, access, shared_by, seq, group_id)
       VALUES (?, ?, ?, ?, ?, ?, ?)`,
    ),
    email: db.prepare<[string], { email: string }>('SELECT email FROM accounts WHERE id = ?'),
    // Each member of a granted group who does not hold the folder yet, for
    // the folders the caller may write to (as a vault member or through a
    // share): only those may let someone else read a folder.
    pending: db.prepare<{ account: string }, PendingSealRow>(
      `SELECT gg.folder_id, gg.group_id, f.key_version, a.id, a.email, a.role, a.record,
         a.sign_public_key, t.certificate
       FROM group_grants gg
       JOIN folders f ON f.id = gg.folder_id
       JOIN group_members gm ON gm.group_id = gg.group_id
       JOIN accounts a ON a.id = gm.account_id
       LEFT JOIN tenant_members t ON t.account_id = a.id AND t.offboarded_at IS NULL
       WHERE (EXISTS (SELECT 1 FROM vault_members m WHERE m.vault_id = f.vault_id
                        AND m.account_id = @account AND m.role <> 'read')
              OR EXISTS (SELECT 1 FROM folder_shares s WHERE s.folder_id = f.id
                        AND s.account_id = @account AND s.access = 'write'))
         AND NOT EXISTS (SELECT 1 FROM vault_members m WHERE m.vault_id = f.vault_id AND m.account_id = a.id)
         AND NOT EXISTS (SELECT 1 FROM folder_shares s WHERE s.folder_id = f.id AND s.account_id = a.id)
       ORDER BY gg.folder_id, gg.group_id, a.id`,
    ),
  };

  /** Removes the shares, leaving a tombstone for each grantee. */
  const dropShares = (rows: { folder_id: string; account_id: string }[]): AccessChange => {
    const touched = new Set<string>();
    for (const row of rows) {
      for (const holder of statements.holders.all(row.folder_id, row.folder_id))
        touched.add(holder.account_id);
      statements.dropShare.run(row.folder_id, row.account_id);
      statements.tombstone.run(clock.tick(), row.account_id, 'share', row.folder_id);
    }
    return { folders: [...new Set(rows.map((row) => row.folder_id))], touched: [...touched] };
  };

  const holders = (folderId: string): Set<string> =>
    new Set(statements.holders.all(folderId, folderId).map((row) => row.account_id));

  const emailOf = (accountId: string): string => statements.email.get(accountId)?.email ?? '';

  return {
    list(tenantId: string): { id: string; name: string; members: string[] }[] {
      return statements.list.all(tenantId).map((group) => ({
        id: group.id,
        name: group.name,
        members: statements.memberIds.all(group.id).map((row) => row.account_id),
      }));
    },

    /** The group when it belongs to the organisation. */
    get(tenantId: string, groupId: string): GroupRow | undefined {
      const group = statements.byId.get(groupId);
      return group?.tenant_id === tenantId ? group : undefined;
    },

    members(groupId: string): GroupMemberRow[] {
      return statements.members.all(groupId);
    },

    create(tenantId: string, name: string): string {
      return db.transaction(() => {
        if (statements.named.get(tenantId, name)) throw new HttpError(409, 'name_taken');
        const id = randomUUID();
        statements.insert.run(id, tenantId, name, now());
        return id;
      })();
    },

    addMember(groupId: string, accountId: string): void {
      statements.addMember.run(groupId, accountId);
    },

    /** Takes the member out, with the shares it had through the group. */
    removeMember(groupId: string, accountId: string): AccessChange {
      return db.transaction(() => {
        statements.removeMember.run(groupId, accountId);
        return dropShares(statements.sharesOfMember.all(groupId, accountId));
      })();
    },

    /** Deletes the group, its grants and every share made through it. */
    remove(groupId: string): AccessChange {
      return db.transaction(() => {
        const change = dropShares(statements.sharesOfGroup.all(groupId));
        statements.remove.run(groupId);
        return change;
      })();
    },

    /**
     * Grants the folder to the group, with a share for each member who does
     * not hold it yet. The seals must be for exactly those members, made with
     * the folder's current key.
     */
    grant(
      folder: FolderRow,
      groupId: string,
      grant: { access: Access; keyVersion: number; seals: Seal[]; grantedBy: string },
    ): AccessChange {
      return db.transaction(() => {
        if (statements.grant.get(folder.id, groupId)) throw new HttpError(409, 'already_shared');
        if (grant.keyVersion !== folder.key_version) throw new HttpError(409, 'stale_key');
        const held = holders(folder.id);
        const targets = statements.memberIds
          .all(groupId)
          .map((row) => row.account_id)
          .filter((id) => !held.has(id));
        const sealedFor = new Set(grant.seals.map((seal) => seal.userId));
        if (
          sealedFor.size !== grant.seals.length ||
          sealedFor.size !== targets.length ||
          !targets.every((id) => sealedFor.has(id))
        ) {
          throw new HttpError(409, 'stale_members');
        }
        statements.insertGrant.run(folder.id, groupId, grant.access, grant.grantedBy);
        const sharedBy = emailOf(grant.grantedBy);
        for (const seal of grant.seals) {
          statements.insertShare.run(
            folder.id,
            seal.userId,
            seal.sealedFolderKey,
            grant.access,
            sharedBy,
            clock.tick(),
            groupId,
          );
        }
        return { folders: grant.seals.length ? [folder.id] : [], touched: [...held, ...targets] };
      })();
    },

    /** Withdraws the grant and the shares made through it; answers how many shares went. */
    removeGrant(folderId: string, groupId: string): AccessChange & { revoked: number } {
      return db.transaction(() => {
        if (!statements.grant.get(folderId, groupId)) throw new HttpError(404, 'not_found');
        statements.dropGrant.run(folderId, groupId);
        const rows = statements.sharesOfGrant.all(groupId, folderId);
        return { ...dropShares(rows), revoked: rows.length };
      })();
    },

    /** Members of granted groups who do not hold the folder yet, for folders the caller holds. */
    pending(accountId: string): PendingSealRow[] {
      return statements.pending.all({ account: accountId });
    },

    /** Seals a pending grant for a member who joined the group after the grant. */
    seal(folder: FolderRow, groupId: string, seal: Seal & { keyVersion: number }): AccessChange {
      return db.transaction(() => {
        const grant = statements.grant.get(folder.id, groupId);
        if (!grant) throw new HttpError(404, 'not_found');
        const inGroup = statements.memberIds
          .all(groupId)
          .some((row) => row.account_id === seal.userId);
        if (!inGroup) throw new HttpError(409, 'stale_members');
        const held = holders(folder.id);
        if (held.has(seal.userId)) throw new HttpError(409, 'already_shared');
        if (seal.keyVersion !== folder.key_version) throw new HttpError(409, 'stale_key');
        statements.insertShare.run(
          folder.id,
          seal.userId,
          seal.sealedFolderKey,
          grant.access,
          emailOf(grant.granted_by),
          clock.tick(),
          groupId,
        );
        return { folders: [folder.id], touched: [...held, seal.userId] };
      })();
    },
  };
}

export type Groups = ReturnType<typeof createGroups>;
