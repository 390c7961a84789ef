import type { Session } from '../account';
import type { ServiceClient } from '../api';
import type { AccountRecord } from '../crypto';
import type { ItemValue } from '../items';
import { openSealedVmk } from '../kits';
import {
  deleteFile,
  downloadFile,
  listFolders,
  listItems,
  openInheritedVault,
  saveItem,
  uploadFile,
  type OpsFolder,
  type OpsVault,
  type SavedItem,
} from '../operations';
import { checkOwnerKey } from './ownerKey';

export type InheritedVault = OpsVault & { ownerEmail: string };

export interface InheritedOwner {
  ownerId: string;
  ownerEmail: string;
  vaults: InheritedVault[];
}

interface VaultRecord {
  id: string;
  keyVersion: number;
  keyWrapped: string;
  encryptedName: string;
}

interface InheritedEntry {
  ownerId: string;
  owner: AccountRecord & { email: string };
  sealedVmk: string;
  vaults: VaultRecord[];
}

const opened = async <T>(work: Promise<T>): Promise<T | undefined> =>
  work.then(
    (value) => value,
    () => undefined,
  );

async function openEntry(
  entry: InheritedEntry,
  session: Pick<Session, 'keyPair'>,
): Promise<InheritedOwner> {
  const vmk = await openSealedVmk(entry.sealedVmk, session.keyPair);
  await checkOwnerKey(vmk, entry.owner);
  const ownerEmail = entry.owner.email;
  const vaults: InheritedVault[] = [];
  for (const record of entry.vaults) {
    const vault = await opened(openInheritedVault(record, vmk, { ownerEmail }));
    if (vault) vaults.push(vault);
  }
  return { ownerId: entry.ownerId, ownerEmail, vaults };
}

/**
 * The vaults this account received. A service failure is raised; an owner or
 * a vault that does not open is left out, so that it cannot hide the rest.
 */
export async function loadInheritedVaults(
  http: ServiceClient,
  session: Pick<Session, 'keyPair'>,
): Promise<InheritedOwner[]> {
  const { inherited } = await http.get<{ inherited: InheritedEntry[] }>('/api/inherited');
  const owners: InheritedOwner[] = [];
  for (const entry of Array.isArray(inherited) ? inherited : []) {
    const owner = await opened(openEntry(entry, session));
    if (owner) owners.push(owner);
  }
  return owners;
}

export interface ExportFile {
  format: 'tessalock-export-1';
  vault: string;
  owner: string | null;
  folders: { name: string; items: ItemValue[] }[];
}

export async function exportInheritedVault(
  http: ServiceClient,
  vault: OpsVault & { ownerEmail?: string },
): Promise<ExportFile> {
  const folders: ExportFile['folders'] = [];
  for (const folder of await listFolders(http, vault)) {
    const { items } = await listItems(http, folder);
    folders.push({ name: folder.name, items: items.map((item) => item.value) });
  }
  return {
    format: 'tessalock-export-1',
    vault: vault.name,
    owner: vault.ownerEmail ?? null,
    folders,
  };
}

/**
 * A copy of an item in a folder of one's own, with copies of its attachments
 * and version files; the source is left as it is. When a step fails, the
 * files uploaded for the copy are deleted again.
 */
export async function copyItemInto(
  http: ServiceClient,
  from: OpsFolder,
  item: SavedItem,
  to: OpsFolder,
): Promise<SavedItem> {
  const uploaded: string[] = [];
  const copy = async <E extends { fileId: string }>(entry: E): Promise<E> => {
    const { fileId } = await uploadFile(http, to, await downloadFile(http, from, entry.fileId));
    uploaded.push(fileId);
    return { ...entry, fileId };
  };
  try {
    const attachments = [];
    for (const entry of item.value.attachments) attachments.push(await copy(entry));
    const versions = [];
    for (const entry of item.value.versions ?? []) versions.push(await copy(entry));
    const { versions: _source, ...rest } = item.value;
    return await saveItem(http, to, {
      value: { ...rest, attachments, ...(versions.length ? { versions } : {}) } as ItemValue,
    });
  } catch (error) {
    for (const fileId of uploaded) await deleteFile(http, fileId).catch(() => undefined);
    throw error;
  }
}
