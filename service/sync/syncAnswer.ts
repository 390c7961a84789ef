import type { ServiceContext } from '../context';
import {
  SHARED_FOLDERS_SELECT,
  sharedFolderView,
  type SharedFolderRow,
} from '../sharing/sharedFolders';
import type { Clock } from '../vaults/clock';

interface VaultRow {
  id: string;
  kind: string;
  role: string;
  key_version: number;
  key_wrapped: string;
  encrypted_name: string;
  locked_name: string | null;
  lock_kdf: string | null;
}

interface FileRow {
  id: string;
  folder_id: string;
  wrapped_file_key: string;
  header: string;
  key_version: number;
  size: number;
  chunk_count: number;
}

/** A cursor this service gave out, or 0 (a full answer) for anything else. */
export function parseCursor(text: string | null, current: number): number {
  if (text === null || !/^\d{1,15}$/.test(text)) return 0;
  const cursor = Number(text);
  return cursor <= current ? cursor : 0;
}

/**
 * What changed for an account since a cursor: every record it can see that was
 * stamped later, every record of a vault or share it gained later, and the
 * tombstones of what it lost. Cursor 0 gives the full state with `reset`.
 */
export function createSyncAnswers({ db }: ServiceContext, clock: Clock) {
  // In every query @since is the cursor and @account the caller; a membership or
  // share stamped after the cursor brings everything under it.
  const vaults = db.prepare<{ account: string; since: number }, VaultRow>(
    `SELECT v.id, v.kind, m.role, v.key_version, m.key_wrapped, v.encrypted_name, m.locked_name, m.lock_kdf
     FROM vault_members m JOIN vaults v ON v.id = m.vault_id
     WHERE m.account_id = @account AND (m.seq > @since OR v.seq > @since) ORDER BY v.id`,
  );
  const folders = db.prepare<{ account: string; since: number }, Record<string, unknown>>(
    `SELECT f.id, f.vault_id AS vaultId, f.parent_id AS parentId, f.wrapped_folder_key AS wrappedFolderKey,
            f.encrypted_name AS encryptedName, f.key_version AS keyVersion
     FROM folders f JOIN vault_members m ON m.vault_id = f.vault_id AND m.account_id = @account
     WHERE f.seq > @since OR m.seq > @since ORDER BY f.id`,
  );
  const shared = db.prepare<{ account: string; since: number }, SharedFolderRow>(
    `${SHARED_FOLDERS_SELECT}
     WHERE s.account_id = @account AND (s.seq > @since OR f.seq > @since) ORDER BY s.folder_id`,
  );
  /** Rows of a table with `folder_id` and `seq` in the folders the account sees. */
  const inVisibleFolders = (table: string, columns: string, extra = '') =>
    db.prepare<{ account: string; since: number }, Record<string, unknown>>(
      `SELECT ${columns} FROM ${table} r JOIN folders f ON f.id = r.folder_id
       JOIN vault_members m ON m.vault_id = f.vault_id AND m.account_id = @account
       WHERE (r.seq > @since OR m.seq > @since) ${extra}
       UNION
       SELECT ${columns} FROM ${table} r JOIN folder_shares s ON s.folder_id = r.folder_id AND s.account_id = @account
       WHERE (r.seq > @since OR s.seq > @since) ${extra}`,
    );
  const items = inVisibleFolders('items', 'r.id, r.folder_id AS folderId, r.version, r.ciphertext');
  const files = inVisibleFolders(
    'files',
    'r.id, r.folder_id, r.wrapped_file_key, r.header, r.key_version, r.size, r.chunk_count',
    'AND r.committed = 1',
  );
  const tombstones = db.prepare<{ account: string; since: number }, { kind: string; id: string }>(
    'SELECT kind, record_id AS id FROM tombstones WHERE account_id = @account AND seq > @since ORDER BY seq',
  );
  const prefsChanged = db.prepare<{ account: string; since: number }, { seq: number }>(
    'SELECT seq FROM sealed_prefs WHERE account_id = @account AND seq > @since',
  );

  return {
    /** better-sqlite3 runs this at once, so no change can slip between the records and the cursor. */
    since(accountId: string, cursorText: string | null) {
      const cursor = clock.current();
      const since = parseCursor(cursorText, cursor);
      const where = { account: accountId, since };
      const reset = since === 0;
      return {
        ...(reset ? { reset: true } : { tombstones: tombstones.all(where) }),
        vaults: vaults.all(where).map((row) => ({
          id: row.id,
          kind: row.kind,
          role: row.role,
          keyVersion: row.key_version,
          keyWrapped: row.key_wrapped,
          encryptedName: row.encrypted_name,
          locked: row.lock_kdf !== null,
          ...(row.lock_kdf !== null
            ? { lockedName: row.locked_name, lockKdf: JSON.parse(row.lock_kdf) as unknown }
            : {}),
        })),
        folders: folders.all(where),
        shared: shared.all(where).map(sharedFolderView),
        items: items.all(where),
        files: (files.all(where) as unknown as FileRow[]).map((row) => ({
          id: row.id,
          folderId: row.folder_id,
          wrappedFileKey: row.wrapped_file_key,
          header: row.header,
          keyVersion: row.key_version,
          size: row.size,
          chunkCount: row.chunk_count,
        })),
        cursor: String(cursor),
        prefs: prefsChanged.get(where) !== undefined,
      };
    },
  };
}
