import type { Db } from '../db/schema';

export type Access = 'write' | 'read' | 'fill';

export interface FolderRow {
  id: string;
  vault_id: string;
  parent_id: string | null;
  key_version: number;
}

export interface MemberRow {
  vault_id: string;
  kind: string;
  role: string;
  key_version: number;
}

/** What an account may do with a vault or a folder, through membership or a share. */
export function createAccess(db: Db) {
  const member = db.prepare<[string, string], MemberRow>(
    `SELECT m.vault_id, v.kind, m.role, v.key_version FROM vault_members m JOIN vaults v ON v.id = m.vault_id
     WHERE m.vault_id = ? AND m.account_id = ?`,
  );
  const folder = db.prepare<[string], FolderRow>(
    'SELECT id, vault_id, parent_id, key_version FROM folders WHERE id = ?',
  );
  const share = db.prepare<[string, string], { access: Access }>(
    'SELECT access FROM folder_shares WHERE folder_id = ? AND account_id = ?',
  );
  // The owner's own personal vaults, without a vault password, once their key was granted.
  const inherited = db.prepare<[string, string], { vault_id: string }>(
    `SELECT v.id AS vault_id FROM vaults v
     JOIN emergency_grants g ON g.owner_id = v.created_by
     JOIN vault_members m ON m.vault_id = v.id AND m.account_id = v.created_by
     WHERE v.id = ? AND g.receiver_id = ? AND v.kind = 'personal' AND m.role = 'owner'
       AND m.lock_kdf IS NULL`,
  );
  const members = db.prepare<[string], { account_id: string }>(
    'SELECT account_id FROM vault_members WHERE vault_id = ?',
  );
  const grantees = db.prepare<[string], { account_id: string }>(
    'SELECT account_id FROM folder_shares WHERE folder_id = ?',
  );

  return {
    member: (accountId: string, vaultId: string): MemberRow | undefined =>
      member.get(vaultId, accountId),

    /** Whether the caller received the vault from its owner: it may read it, never write. */
    inherited: (accountId: string, vaultId: string): boolean =>
      inherited.get(vaultId, accountId) !== undefined,

    /** The folder and the caller's access to it, or undefined when the caller may not see it at all. */
    folder(accountId: string, folderId: string): { folder: FolderRow; access: Access } | undefined {
      const row = folder.get(folderId);
      if (!row) return undefined;
      const membership = member.get(row.vault_id, accountId);
      if (membership) return { folder: row, access: membership.role === 'read' ? 'read' : 'write' };
      const shared = share.get(folderId, accountId);
      if (shared) return { folder: row, access: shared.access };
      return inherited.get(row.vault_id, accountId) ? { folder: row, access: 'read' } : undefined;
    },

    /** Who sees a folder: its vault's members, and the accounts it is shared with. */
    audience(folderRow: FolderRow): { members: string[]; grantees: string[] } {
      return {
        members: members.all(folderRow.vault_id).map((row) => row.account_id),
        grantees: grantees.all(folderRow.id).map((row) => row.account_id),
      };
    },
  };
}

export type VaultAccess = ReturnType<typeof createAccess>;
