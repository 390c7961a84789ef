import type { ServiceContext } from '../context';
import { HttpError, notFound } from '../http/errors';
import { createAccess, type FolderRow } from '../vaults/access';
import type { Clock } from '../vaults/clock';
import { readOnly, staleKey } from '../vaults/vaultStore';
import { createVaultRemoval } from './removal';

interface ListedRow {
  id: string;
  kind: string;
  role: string;
  key_version: number;
  key_wrapped: string;
  encrypted_name: string;
  locked_name: string | null;
  lock_kdf: string | null;
  created_by: string;
  destroy_after: string | null;
  grace_minutes: number | null;
  pending_at: string | null;
}

export interface FolderChange {
  keyVersion: number;
  encryptedName?: string;
  /** null moves the folder to the top of its vault. */
  parentId?: string | null;
}

/** Renaming, locking, self-destruct times and deletion of vaults; renaming and moving folders. */
export function createVaultAdmin({ db }: ServiceContext, clock: Clock) {
  const access = createAccess(db);
  const statements = {
    listed: db.prepare<[string], ListedRow>(
      `SELECT v.id, v.kind, m.role, v.key_version, m.key_wrapped, v.encrypted_name, m.locked_name, m.lock_kdf, v.created_by,
              d.destroy_after, d.grace_minutes, d.pending_at
       FROM vault_members m JOIN vaults v ON v.id = m.vault_id LEFT JOIN vault_destroy d ON d.vault_id = v.id
       WHERE m.account_id = ? ORDER BY v.id`,
    ),
    rename: db.prepare('UPDATE vaults SET encrypted_name = ?, seq = ? WHERE id = ?'),
    lockedName: db.prepare(
      'UPDATE vault_members SET locked_name = ?, seq = ? WHERE vault_id = ? AND account_id = ? AND lock_kdf IS NOT NULL',
    ),
    lock: db.prepare(
      'UPDATE vault_members SET key_wrapped = ?, lock_kdf = ?, locked_name = ?, seq = ? WHERE vault_id = ? AND account_id = ?',
    ),
    setDestroy: db.prepare(
      `INSERT INTO vault_destroy (vault_id, destroy_after, grace_minutes, pending_at) VALUES (?, ?, ?, NULL)
       ON CONFLICT (vault_id) DO UPDATE SET destroy_after = excluded.destroy_after, grace_minutes = excluded.grace_minutes, pending_at = NULL`,
    ),
    clearDestroy: db.prepare('DELETE FROM vault_destroy WHERE vault_id = ?'),
    touchVault: db.prepare('UPDATE vaults SET seq = ? WHERE id = ?'),
    foldersOf: db.prepare<[string], Record<string, unknown>>(
      `SELECT id, vault_id AS vaultId, parent_id AS parentId, wrapped_folder_key AS wrappedFolderKey,
              encrypted_name AS encryptedName, key_version AS keyVersion FROM folders WHERE vault_id = ? ORDER BY id`,
    ),
    folder: db.prepare<[string], FolderRow>(
      'SELECT id, vault_id, parent_id, key_version FROM folders WHERE id = ?',
    ),
    folderName: db.prepare('UPDATE folders SET encrypted_name = ?, seq = ? WHERE id = ?'),
    folderParent: db.prepare('UPDATE folders SET parent_id = ?, seq = ? WHERE id = ?'),
  };
  const removal = createVaultRemoval(db, clock);
  const removeOwned = db.transaction((accountId: string, vaultId: string) => {
    owned(accountId, vaultId);
    removal.remove(vaultId);
  });
  const member = (accountId: string, vaultId: string) => {
    const found = access.member(accountId, vaultId);
    if (!found) throw notFound();
    return found;
  };
  const owned = (accountId: string, vaultId: string) => {
    const found = member(accountId, vaultId);
    if (found.role !== 'owner') throw readOnly();
    return found;
  };
  const sameKey = (given: number, current: number): void => {
    if (given !== current) throw staleKey();
  };

  return {
    list(accountId: string) {
      return statements.listed.all(accountId).map((row) => ({
        id: row.id,
        kind: row.kind,
        role: row.role,
        keyVersion: row.key_version,
        keyWrapped: row.key_wrapped,
        encryptedName: row.encrypted_name,
        createdByMe: row.created_by === accountId,
        destroyAfter: row.destroy_after,
        destroyGraceMinutes: row.grace_minutes ?? 0,
        destroyPendingAt: row.pending_at,
        ...(row.lock_kdf !== null
          ? {
              locked: true,
              lockedName: row.locked_name,
              lockKdf: JSON.parse(row.lock_kdf) as unknown,
            }
          : {}),
      }));
    },
    rename: db.transaction(
      (
        accountId: string,
        vaultId: string,
        change: { encryptedName: string; keyVersion: number; lockedName?: string },
      ) => {
        sameKey(change.keyVersion, owned(accountId, vaultId).key_version);
        const seq = clock.tick();
        statements.rename.run(change.encryptedName, seq, vaultId);
        if (change.lockedName !== undefined)
          statements.lockedName.run(change.lockedName, seq, vaultId, accountId);
      },
    ),
    /** A vault password is the caller's own: it changes how the vault key is wrapped for this member only. */
    lock: db.transaction(
      (
        accountId: string,
        vaultId: string,
        lock: { keyWrapped: string; keyVersion: number; lockKdf?: unknown; lockedName?: string },
      ) => {
        sameKey(lock.keyVersion, member(accountId, vaultId).key_version);
        const kdf = lock.lockKdf === undefined ? null : JSON.stringify(lock.lockKdf);
        statements.lock.run(
          lock.keyWrapped,
          kdf,
          lock.lockedName ?? null,
          clock.tick(),
          vaultId,
          accountId,
        );
      },
    ),
    destroyAfter: db.transaction(
      (accountId: string, vaultId: string, at: string | null, graceMinutes: number) => {
        owned(accountId, vaultId);
        if (at === null) statements.clearDestroy.run(vaultId);
        else statements.setDestroy.run(vaultId, at, graceMinutes);
        statements.touchVault.run(clock.tick(), vaultId);
        return {
          destroyAfter: at,
          destroyGraceMinutes: at === null ? 0 : graceMinutes,
          destroyPendingAt: null,
        };
      },
    ),
    /** Deletes the vault with everything in it; members lose the vault, grantees their shares. */
    remove(accountId: string, vaultId: string): void {
      removeOwned(accountId, vaultId);
      removal.flush();
    },
    folders(accountId: string, vaultId: string) {
      if (!access.inherited(accountId, vaultId)) member(accountId, vaultId);
      return statements.foldersOf.all(vaultId);
    },
    /** Renames or moves a folder of a vault the caller owns; a folder never moves under itself. */
    changeFolder: db.transaction((accountId: string, folderId: string, change: FolderChange) => {
      const folder = statements.folder.get(folderId);
      if (!folder || !access.member(accountId, folder.vault_id)) throw notFound();
      owned(accountId, folder.vault_id);
      sameKey(change.keyVersion, folder.key_version);
      const seq = clock.tick();
      if (change.parentId !== undefined) {
        for (let at = change.parentId; at !== null;) {
          const parent = statements.folder.get(at);
          if (!parent || parent.vault_id !== folder.vault_id) throw notFound();
          if (parent.id === folderId) throw new HttpError(409, 'folder_cycle');
          at = parent.parent_id;
        }
        statements.folderParent.run(change.parentId, seq, folderId);
      }
      if (change.encryptedName !== undefined)
        statements.folderName.run(change.encryptedName, seq, folderId);
    }),
  };
}

export type VaultAdmin = ReturnType<typeof createVaultAdmin>;
