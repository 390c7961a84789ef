import { ApiError, type ServiceClient } from '../api';
import {
  encryptJson,
  folderNamePlain,
  newFolderKey,
  openFolderRecord,
  validKeep,
  type FolderKind,
} from '../crypto';
import { byFolderName } from '../folders';
import { newId, type OpsFolder, type OpsVault } from './types';

interface FolderRecord {
  id: string;
  parentId?: string | null;
  wrappedFolderKey: string;
  encryptedName: string;
  keyVersion: number;
}

function vaultKeyOf(vault: OpsVault) {
  if (!vault.key) throw new ApiError(423, 'vault_locked');
  return vault.key;
}

export async function listFolders(http: ServiceClient, vault: OpsVault): Promise<OpsFolder[]> {
  const key = vaultKeyOf(vault);
  const { folders } = await http.get<{ folders: FolderRecord[] }>(
    `/api/vaults/${vault.id}/folders`,
  );
  const opened = await Promise.all(
    folders.map(async (record): Promise<OpsFolder> => {
      const { folderKey, name, kind, keep } = await openFolderRecord(key, record.id, record);
      return {
        id: record.id,
        vaultId: vault.id,
        name,
        kind,
        ...(keep === undefined ? {} : { keep }),
        key: folderKey,
        keyVersion: record.keyVersion,
        readOnly: vault.readOnly,
        parentId: record.parentId ?? null,
      };
    }),
  );
  return opened.sort(byFolderName);
}

export async function createFolder(
  http: ServiceClient,
  vault: OpsVault,
  name: string,
  parentId?: string,
  kind: FolderKind = 'list',
): Promise<OpsFolder> {
  const id = newId();
  const { folderKey, wrappedFolderKey, encryptedName } = await newFolderKey(
    vaultKeyOf(vault),
    id,
    name,
    kind,
  );
  await http.post(`/api/vaults/${vault.id}/folders`, {
    id,
    wrappedFolderKey,
    encryptedName,
    vaultKeyVersion: vault.keyVersion,
    ...(parentId ? { parentId } : {}),
  });
  return {
    id,
    vaultId: vault.id,
    name,
    kind,
    key: folderKey,
    keyVersion: 1,
    readOnly: vault.readOnly,
    parentId: parentId ?? null,
  };
}

export async function moveFolder(
  http: ServiceClient,
  folder: OpsFolder,
  parentId: string | null,
): Promise<OpsFolder> {
  await http.put(`/api/folders/${folder.id}`, { keyVersion: folder.keyVersion, parentId });
  return { ...folder, parentId };
}

const sealedName = (folder: OpsFolder, name: string, keep?: number) =>
  encryptJson(folder.key, folder.id, folderNamePlain(name, folder.kind, keep));

export async function renameFolder(
  http: ServiceClient,
  folder: OpsFolder,
  name: string,
): Promise<OpsFolder> {
  await http.put(`/api/folders/${folder.id}`, {
    encryptedName: await sealedName(folder, name, folder.keep),
    keyVersion: folder.keyVersion,
  });
  return { ...folder, name };
}

/** How many files of a document the folder keeps: a whole number from 1 to 10 (a number's text counts). */
export async function setFolderKeep(
  http: ServiceClient,
  folder: OpsFolder,
  keep: number | string,
): Promise<OpsFolder> {
  const value = typeof keep === 'string' && keep.trim() !== '' ? Number(keep) : keep;
  if (!validKeep(value)) throw new ApiError(400, 'bad_request');
  await http.put(`/api/folders/${folder.id}`, {
    encryptedName: await sealedName(folder, folder.name, value),
    keyVersion: folder.keyVersion,
  });
  return { ...folder, keep: value };
}

export async function deleteFolder(http: ServiceClient, folder: { id: string }): Promise<void> {
  await http.del(`/api/folders/${folder.id}`);
}
