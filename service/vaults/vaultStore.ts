import type { ServiceContext } from '../context';
import { HttpError, notFound } from '../http/errors';
import { createAccess, type FolderRow } from './access';
import { createClock } from './clock';

export const readOnly = (): HttpError => new HttpError(403, 'read_only');
export const staleKey = (): HttpError => new HttpError(409, 'stale_key');

export interface NewVault {
  id: string;
  kind: string;
  encryptedName: string;
  keyWrapped: string;
}

export interface NewFolder {
  id: string;
  vaultId: string;
  parentId?: string;
  wrappedFolderKey: string;
  encryptedName: string;
  vaultKeyVersion: number;
}

export interface ItemWrite {
  id: string;
  folderId: string;
  ciphertext: string;
  version: number;
  keyVersion: number;
}

interface ItemRow {
  id: string;
  folder_id: string;
  version: number;
  ciphertext: string;
}

/** Vaults, folders and items of every account, each change stamped by the clock and seen only by who may see it. */
export function createVaultStore({ db, now }: ServiceContext) {
  const clock = createClock(db);
  const access = createAccess(db);

  const statements = {
    insertVault: db.prepare(
      `INSERT INTO vaults (id, kind, key_version, encrypted_name, created_by, created_at, seq)
       VALUES (@id, @kind, 1, @encryptedName, @accountId, @createdAt, @seq) ON CONFLICT (id) DO NOTHING`,
    ),
    insertMember: db.prepare(
      `INSERT INTO vault_members (vault_id, account_id, role, key_wrapped, seq) VALUES (@vaultId, @accountId, @role, @keyWrapped, @seq)`,
    ),
    insertFolder: db.prepare(
      `INSERT INTO folders (id, vault_id, parent_id, wrapped_folder_key, encrypted_name, key_version, seq)
       VALUES (@id, @vaultId, @parentId, @wrappedFolderKey, @encryptedName, 1, @seq) ON CONFLICT (id) DO NOTHING`,
    ),
    children: db.prepare<[string], { id: string }>('SELECT id FROM folders WHERE parent_id = ?'),
    folderById: db.prepare<[string], FolderRow>(
      'SELECT id, vault_id, parent_id, key_version FROM folders WHERE id = ?',
    ),
    deleteFolder: db.prepare('DELETE FROM folders WHERE id = ?'),
    item: db.prepare<[string], ItemRow>(
      'SELECT id, folder_id, version, ciphertext FROM items WHERE id = ?',
    ),
    itemsOf: db.prepare<[string], { id: string; version: number; ciphertext: string }>(
      'SELECT id, version, ciphertext FROM items WHERE folder_id = ? ORDER BY id',
    ),
    insertItem: db.prepare(
      'INSERT INTO items (id, folder_id, version, ciphertext, seq) VALUES (?, ?, 1, ?, ?)',
    ),
    updateItem: db.prepare(
      'UPDATE items SET folder_id = ?, version = ?, ciphertext = ?, seq = ? WHERE id = ?',
    ),
    deleteItem: db.prepare('DELETE FROM items WHERE id = ?'),
    tombstone: db.prepare(
      'INSERT INTO tombstones (seq, account_id, kind, record_id) VALUES (?, ?, ?, ?)',
    ),
  };

  const bury = (accountIds: Iterable<string>, kind: string, recordId: string): void => {
    for (const accountId of new Set(accountIds))
      statements.tombstone.run(clock.tick(), accountId, kind, recordId);
  };

  /** The folder when the caller may write into it: 404 when it cannot see it, 403 when it may only read or fill. */
  const writableFolder = (accountId: string, folderId: string): FolderRow => {
    const found = access.folder(accountId, folderId);
    if (!found) throw notFound();
    if (found.access !== 'write') throw readOnly();
    return found.folder;
  };

  /** The vault when the caller owns it. */
  const ownedVault = (accountId: string, vaultId: string) => {
    const membership = access.member(accountId, vaultId);
    if (!membership) throw notFound();
    if (membership.role !== 'owner') throw readOnly();
    return membership;
  };

  /** A folder and every folder under it. */
  const subtree = (rootId: string): FolderRow[] => {
    const found: FolderRow[] = [];
    const waiting = [rootId];
    while (waiting.length) {
      const row = statements.folderById.get(waiting.pop()!);
      if (!row || found.some((known) => known.id === row.id)) continue;
      found.push(row);
      waiting.push(...statements.children.all(row.id).map((child) => child.id));
    }
    return found;
  };

  return {
    access,
    clock,

    createVault: db.transaction((accountId: string, vault: NewVault) => {
      const seq = clock.tick();
      const added =
        statements.insertVault.run({ ...vault, accountId, createdAt: now(), seq }).changes === 1;
      if (!added) throw new HttpError(409, 'vault_exists');
      statements.insertMember.run({
        vaultId: vault.id,
        accountId,
        role: 'owner',
        keyWrapped: vault.keyWrapped,
        seq,
      });
      return { id: vault.id, kind: vault.kind, role: 'owner', keyVersion: 1 };
    }),

    createFolder: db.transaction((accountId: string, folder: NewFolder) => {
      const vault = ownedVault(accountId, folder.vaultId);
      if (folder.vaultKeyVersion !== vault.key_version) throw staleKey();
      if (
        folder.parentId !== undefined &&
        statements.folderById.get(folder.parentId)?.vault_id !== folder.vaultId
      )
        throw notFound();
      const added =
        statements.insertFolder.run({
          ...folder,
          parentId: folder.parentId ?? null,
          seq: clock.tick(),
        }).changes === 1;
      if (!added) throw new HttpError(409, 'folder_exists');
      return { id: folder.id, keyVersion: 1 };
    }),

    /** Deletes the folder with its subfolders, items and files; members are told "folder", grantees "share". */
    deleteFolder: db.transaction((accountId: string, folderId: string) => {
      const found = access.folder(accountId, folderId);
      if (!found) throw notFound();
      if (access.member(accountId, found.folder.vault_id)?.role !== 'owner') throw readOnly();
      for (const row of subtree(folderId).reverse()) {
        const { members, grantees } = access.audience(row);
        bury(members, 'folder', row.id);
        bury(grantees, 'share', row.id);
        statements.deleteFolder.run(row.id);
      }
    }),

    listItems(accountId: string, folderId: string) {
      const found = access.folder(accountId, folderId);
      if (!found) throw notFound();
      return {
        access: found.access,
        keyVersion: found.folder.key_version,
        items: statements.itemsOf.all(folderId),
      };
    },

    /** Writes an item on the version it was based on (0 for a new one); gives the new version. */
    putItem: db.transaction((accountId: string, write: ItemWrite) => {
      const folder = writableFolder(accountId, write.folderId);
      if (write.keyVersion !== folder.key_version) throw staleKey();
      const stored = statements.item.get(write.id);
      if (!stored) {
        // A write on a version of an item that is gone (or never was) has nothing to change.
        if (write.version !== 0) throw notFound();
        statements.insertItem.run(write.id, folder.id, write.ciphertext, clock.tick());
        return { version: 1 };
      }
      // An id taken by a record the caller cannot see is refused like any taken id.
      const current = access.folder(accountId, stored.folder_id);
      if (write.version === 0) throw new HttpError(409, 'item_exists');
      if (!current) throw notFound();
      if (current.access !== 'write') throw readOnly();
      if (write.version !== stored.version) throw new HttpError(409, 'version_conflict');
      if (stored.folder_id !== folder.id) {
        // Who saw the item where it was, and does not see where it goes, is told it is gone.
        const before = access.audience(current.folder);
        const after = access.audience(folder);
        const staying = new Set([...after.members, ...after.grantees]);
        bury(
          [...before.members, ...before.grantees].filter((id) => !staying.has(id)),
          'item',
          write.id,
        );
      }
      const version = stored.version + 1;
      statements.updateItem.run(folder.id, version, write.ciphertext, clock.tick(), write.id);
      return { version };
    }),

    deleteItem: db.transaction((accountId: string, itemId: string) => {
      const stored = statements.item.get(itemId);
      if (!stored) throw notFound();
      const found = access.folder(accountId, stored.folder_id);
      if (!found) throw notFound();
      if (found.access !== 'write') throw readOnly();
      const { members, grantees } = access.audience(found.folder);
      bury([...members, ...grantees], 'item', itemId);
      statements.deleteItem.run(itemId);
    }),
  };
}

export type VaultStore = ReturnType<typeof createVaultStore>;
