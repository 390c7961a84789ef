import type { ServiceContext } from '../context';
import { HttpError, badRequest, notFound } from '../http/errors';
import type { Access, FolderRow } from '../vaults/access';
import type { Clock } from '../vaults/clock';
import { staleKey, type VaultStore } from '../vaults/vaultStore';
import { publicKeyOf } from './contacts';
import { SHARED_FOLDERS_SELECT, sharedFolderView, type SharedFolderRow } from './sharedFolders';

export const ownerOnly = (): HttpError => new HttpError(403, 'owner_only');
const stale = (what: 'items' | 'files' | 'shares'): HttpError =>
  new HttpError(409, `stale_${what}`);

export interface NewShare {
  granteeId: string;
  sealedFolderKey: string;
  access: Access;
  keyVersion: number;
}

export interface FolderRotation {
  keyVersion: number;
  wrappedFolderKey: string;
  encryptedName: string;
  items: { id: string; ciphertext: string; version: number }[];
  files: { id: string; wrappedFileKey: string }[];
  shares: { granteeId: string; sealedFolderKey: string; access: Access }[];
}

interface ShareRow {
  account_id: string;
  access: string;
  email: string;
  record: string;
  /** Present once shares can come through organisation groups. */
  group_id?: string | null;
}

/** Sets of ids that hold the same members, each once. */
function sameIds(given: readonly string[], stored: ReadonlySet<string>): boolean {
  const seen = new Set(given);
  return (
    seen.size === given.length && seen.size === stored.size && given.every((id) => stored.has(id))
  );
}

/** Folder shares: made by the owners of the folder's vault, ended only by re-keying the folder. */
export function createFolderShares({ db }: ServiceContext, vaults: VaultStore) {
  const { access } = vaults;
  const clock: Clock = vaults.clock;
  const statements = {
    shares: db.prepare<[string], ShareRow>(
      `SELECT s.*, a.email, a.record FROM folder_shares s JOIN accounts a ON a.id = s.account_id
       WHERE s.folder_id = ? ORDER BY a.email`,
    ),
    share: db.prepare<[string, string], { account_id: string }>(
      'SELECT account_id FROM folder_shares WHERE folder_id = ? AND account_id = ?',
    ),
    account: db.prepare<[string], { id: string; email: string }>(
      'SELECT id, email FROM accounts WHERE id = ?',
    ),
    insertShare: db.prepare(
      `INSERT INTO folder_shares (folder_id, account_id, sealed_folder_key, access, shared_by, seq)
       VALUES (?, ?, ?, ?, ?, ?)`,
    ),
    updateShare: db.prepare(
      'UPDATE folder_shares SET sealed_folder_key = ?, access = ?, seq = ? WHERE folder_id = ? AND account_id = ?',
    ),
    deleteShare: db.prepare('DELETE FROM folder_shares WHERE folder_id = ? AND account_id = ?'),
    items: db.prepare<[string], { id: string; version: number }>(
      'SELECT id, version FROM items WHERE folder_id = ?',
    ),
    files: db.prepare<[string], { id: string; wrapped_file_key: string; committed: number }>(
      'SELECT id, wrapped_file_key, committed FROM files WHERE folder_id = ? ORDER BY id',
    ),
    rekeyFolder: db.prepare(
      'UPDATE folders SET wrapped_folder_key = ?, encrypted_name = ?, key_version = ?, seq = ? WHERE id = ?',
    ),
    rekeyItem: db.prepare('UPDATE items SET ciphertext = ?, seq = ? WHERE id = ?'),
    rekeyFile: db.prepare(
      'UPDATE files SET wrapped_file_key = ?, key_version = ?, seq = ? WHERE id = ?',
    ),
    tombstone: db.prepare(
      'INSERT INTO tombstones (seq, account_id, kind, record_id) VALUES (?, ?, ?, ?)',
    ),
    shared: db.prepare<[string], SharedFolderRow>(
      `${SHARED_FOLDERS_SELECT} WHERE s.account_id = ? ORDER BY s.folder_id`,
    ),
  };

  /** The folder when the caller owns its vault: 404 when it cannot see it, 403 "owner_only" otherwise. */
  const ownedFolder = (accountId: string, folderId: string): FolderRow => {
    const found = access.folder(accountId, folderId);
    if (!found) throw notFound();
    if (access.member(accountId, found.folder.vault_id)?.role !== 'owner') throw ownerOnly();
    return found.folder;
  };

  return {
    list(accountId: string, folderId: string) {
      ownedFolder(accountId, folderId);
      return statements.shares.all(folderId).map((row) => ({
        granteeId: row.account_id,
        email: row.email,
        publicKey: publicKeyOf(row.record),
        access: row.access,
        groupId: row.group_id ?? null,
      }));
    },

    share: db.transaction((accountId: string, folderId: string, share: NewShare) => {
      const folder = ownedFolder(accountId, folderId);
      if (share.keyVersion !== folder.key_version) throw staleKey();
      if (!statements.account.get(share.granteeId)) throw new HttpError(404, 'no_account');
      // Members of the vault see the folder already.
      if (access.member(share.granteeId, folder.vault_id)) throw badRequest();
      if (statements.share.get(folderId, share.granteeId))
        throw new HttpError(409, 'already_shared');
      statements.insertShare.run(
        folderId,
        share.granteeId,
        share.sealedFolderKey,
        share.access,
        // Who shared it, as the grantee is shown it.
        statements.account.get(accountId)!.email,
        clock.tick(),
      );
    }),

    /** The committed files of a folder with their wrapped keys, for whoever sees the folder. */
    files(accountId: string, folderId: string) {
      if (!access.folder(accountId, folderId)) throw notFound();
      return {
        files: statements.files
          .all(folderId)
          .filter((file) => file.committed === 1)
          .map((file) => ({ id: file.id, wrappedFileKey: file.wrapped_file_key })),
      };
    },

    /**
     * Gives the folder a new key in one step: everything in it must be what the
     * caller re-encrypted, at the versions it read; the shares it names keep
     * their place (and any group link), the others end with a tombstone.
     */
    rotate: db.transaction((accountId: string, folderId: string, rotation: FolderRotation) => {
      const folder = ownedFolder(accountId, folderId);
      if (rotation.keyVersion !== folder.key_version) throw staleKey();
      const stored = new Map(statements.items.all(folderId).map((row) => [row.id, row.version]));
      if (
        !sameIds(
          rotation.items.map((item) => item.id),
          new Set(stored.keys()),
        ) ||
        rotation.items.some((item) => stored.get(item.id) !== item.version)
      )
        throw stale('items');
      const files = statements.files.all(folderId);
      if (
        files.some((file) => file.committed !== 1) ||
        !sameIds(
          rotation.files.map((file) => file.id),
          new Set(files.map((file) => file.id)),
        )
      )
        throw stale('files');
      const current = new Set(statements.shares.all(folderId).map((row) => row.account_id));
      const kept = rotation.shares.map((share) => share.granteeId);
      if (new Set(kept).size !== kept.length || kept.some((id) => !current.has(id)))
        throw stale('shares');

      // Items keep their versions: only their sync stamp moves, so that every reader fetches them again.
      const keyVersion = folder.key_version + 1;
      const seq = clock.tick();
      statements.rekeyFolder.run(
        rotation.wrappedFolderKey,
        rotation.encryptedName,
        keyVersion,
        seq,
        folderId,
      );
      for (const item of rotation.items) statements.rekeyItem.run(item.ciphertext, seq, item.id);
      for (const file of rotation.files)
        statements.rekeyFile.run(file.wrappedFileKey, keyVersion, seq, file.id);
      for (const share of rotation.shares)
        statements.updateShare.run(
          share.sealedFolderKey,
          share.access,
          seq,
          folderId,
          share.granteeId,
        );
      const keptIds = new Set(kept);
      for (const granteeId of current) {
        if (keptIds.has(granteeId)) continue;
        statements.deleteShare.run(folderId, granteeId);
        statements.tombstone.run(clock.tick(), granteeId, 'share', folderId);
      }
      return { keyVersion };
    }),

    sharedWithMe(accountId: string) {
      return {
        shared: statements.shared.all(accountId).map(sharedFolderView),
      };
    },
  };
}

export type FolderShares = ReturnType<typeof createFolderShares>;
