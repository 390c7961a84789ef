import { ApiError, type ServiceClient } from '../api';
import { encryptVaultName, newFolderKey, newVaultKey, type Bytes } from '../crypto';
import type { UnitLocks } from '../locks';
import type { ClientView } from './clientView';
import type { DecryptedVault } from './view';

export interface NewFolder {
  vaultId?: string;
  name: string;
  parentId?: string;
  kind?: 'folder' | 'list';
}

export interface ClientFoldersOptions {
  http: ServiceClient;
  vmk: Bytes;
  view: ClientView;
  locks: UnitLocks;
  newId: () => string;
  sync: () => Promise<unknown>;
  /** Whether a synchronisation ever went through; until then the account's vaults are unknown. */
  synced: () => Promise<boolean>;
}

const MAX_FOLDER_NAME = 200;

/** Making and deleting folders, and the personal vault and top folder that a feature keeps its items in. */
export function createClientFolders({
  http,
  vmk,
  view,
  locks,
  newId,
  sync,
  synced,
}: ClientFoldersOptions) {
  async function createFolder({
    vaultId,
    name,
    parentId,
    kind = 'list',
  }: NewFolder): Promise<string> {
    const trimmed = name.trim();
    if (trimmed === '' || trimmed.length > MAX_FOLDER_NAME) throw new ApiError(400, 'bad_request');
    let targetVaultId = vaultId;
    if (parentId !== undefined) {
      const parent = view.folderById(parentId);
      if (!parent || parent.via !== 'vault' || parent.error || !parent.key)
        throw new ApiError(404, 'not_found');
      targetVaultId = parent.vaultId!;
    }
    const vault = view.current.vaults.find((candidate) => candidate.id === targetVaultId);
    if (!vault?.key || vault.error) throw new ApiError(404, 'not_found');
    if (vault.kind !== 'personal' && vault.role !== 'owner') throw new ApiError(403, 'read_only');
    locks.touch(vault.id);
    const id = newId();
    const { wrappedFolderKey, encryptedName } = await newFolderKey(
      vault.key,
      id,
      trimmed,
      kind === 'folder' ? 'folder' : 'list',
    );
    await http.post(`/api/vaults/${encodeURIComponent(vault.id)}/folders`, {
      id,
      wrappedFolderKey,
      encryptedName,
      vaultKeyVersion: vault.keyVersion,
      ...(parentId !== undefined ? { parentId } : {}),
    });
    await sync();
    return id;
  }

  const readablePersonal = (name: string): DecryptedVault | undefined =>
    view.current.vaults.find(
      (vault) => vault.kind === 'personal' && vault.name === name && vault.key && !vault.error,
    );

  return {
    createFolder,
    async deleteFolder(id: string): Promise<void> {
      try {
        await http.del(`/api/folders/${encodeURIComponent(id)}`);
      } catch (error) {
        if (!(error instanceof ApiError && error.status === 404)) throw error;
      }
      await sync();
    },
    /** The top folder of that name in the personal vault of that name, both made when missing. */
    async ensureBaseList(name: string): Promise<string> {
      let vault = readablePersonal(name);
      if (!vault) {
        const failure = await sync().then(
          () => null,
          (error: unknown) => error,
        );
        // Without the account's vaults known, making one could make a second of that name.
        if (failure !== null && !(await synced())) throw failure;
        vault = readablePersonal(name);
      }
      // A vault of that name that is closed or out of reach is never made a second time.
      if (
        !vault &&
        view.current.vaults.some(
          (candidate) => candidate.kind === 'personal' && candidate.name === name,
        )
      ) {
        throw new ApiError(423, 'vault_closed');
      }
      if (!vault) {
        const id = newId();
        const { vaultKey, wrappedVaultKey } = await newVaultKey(vmk);
        const encryptedName = await encryptVaultName(vaultKey, id, name);
        await http.post('/api/vaults', {
          id,
          kind: 'personal',
          encryptedName,
          keyWrapped: wrappedVaultKey,
        });
        await sync();
        vault = view.current.vaults.find((candidate) => candidate.id === id && candidate.key);
        if (!vault) throw new ApiError(409, 'not_ready');
      }
      const found = vault;
      const top = view.current.folders.find(
        (folder) =>
          folder.vaultId === found.id &&
          folder.parentId === null &&
          folder.name === name &&
          folder.key &&
          !folder.error,
      );
      return top?.id ?? createFolder({ vaultId: found.id, name });
    },
  };
}
