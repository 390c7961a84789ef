import { cachePrefixes, type Cache } from '../cache';
import {
  decryptJson,
  decryptVaultName,
  openJson,
  sodium,
  openFolderRecord,
  openSealed,
  unwrapKey,
  validKeep,
  type BoxKeyPair,
  type Bytes,
  type FolderKind,
  type Sodium,
} from '../crypto';
import { normaliseItem, type ItemValue } from '../items';
import type { LockUnit } from '../locks';
import { mapInSlices } from '../slices';
import type {
  FolderAccess,
  FolderRecord,
  ItemRecord,
  SharedFolderRecord,
  VaultRecord,
} from '../sync';

/** The unit of everything other accounts share with this one. */
export const SHARED_UNIT = 'shared';

export interface DecryptedVault {
  id: string;
  kind: string;
  role: string;
  keyVersion: number;
  name: string;
  /** The vault key while the unit is open, else null. */
  key: Bytes | null;
  locked?: true;
  closed?: true;
  error?: 'unreadable';
}

export interface DecryptedFolder {
  id: string;
  /** null for a folder that came by a share. */
  vaultId: string | null;
  name: string;
  kind: FolderKind;
  keep?: number;
  key: Bytes | null;
  keyVersion: number;
  access: FolderAccess;
  via: 'vault' | 'share';
  sharedBy?: string;
  parentId: string | null;
  error?: 'unreadable';
}

export interface DecryptedItem {
  id: string;
  folderId: string;
  version: number;
  value: ItemValue;
  error?: 'unreadable';
  /** Set for a change still waiting in the outbox. */
  pending?: true;
}

export interface Unit extends LockUnit {
  closed: boolean;
}

/** The cached records a view is made from. */
export interface CachedRecords {
  vaults: VaultRecord[];
  folders: FolderRecord[];
  shared: SharedFolderRecord[];
  items: ItemRecord[];
}

export interface VaultView {
  units: Unit[];
  vaults: DecryptedVault[];
  folders: DecryptedFolder[];
  items: DecryptedItem[];
}

export interface ViewKeys {
  vmk: Bytes;
  keyPair: BoxKeyPair;
  /** Keys of vaults with a vault password whose password was entered. */
  vaultKeys: ReadonlyMap<string, Bytes>;
}

const values = async <T>(cache: Cache, prefix: string): Promise<T[]> =>
  (await cache.list<T>(prefix)).map(([, value]) => value);

/** The cached records; `items: false` leaves the items out. */
export async function loadRecords(
  cache: Cache,
  { items = true }: { items?: boolean } = {},
): Promise<CachedRecords> {
  return {
    vaults: await values<VaultRecord>(cache, cachePrefixes.vault),
    folders: await values<FolderRecord>(cache, cachePrefixes.folder),
    shared: await values<SharedFolderRecord>(cache, cachePrefixes.shared),
    items: items ? await values<ItemRecord>(cache, cachePrefixes.item) : [],
  };
}

async function openVault(
  record: VaultRecord,
  keys: ViewKeys,
  isOpen: (id: string) => boolean,
): Promise<DecryptedVault> {
  const { id, kind, role, keyVersion } = record;
  const held = record.locked ? keys.vaultKeys.get(id) : undefined;
  const open = isOpen(id) && (!record.locked || held !== undefined);
  const described = {
    id,
    kind,
    role,
    keyVersion,
    ...(record.locked ? { locked: true as const } : {}),
    ...(open ? {} : { closed: true as const }),
  };
  try {
    if (record.locked) {
      const name =
        held && open
          ? await decryptVaultName(held, id, record.encryptedName)
          : await decryptVaultName(keys.vmk, id, record.lockedName ?? '');
      return { ...described, name, key: open ? held! : null };
    }
    const key =
      kind === 'personal'
        ? await unwrapKey(record.keyWrapped, keys.vmk)
        : await openSealed(record.keyWrapped, keys.keyPair);
    const name = await decryptVaultName(key, id, record.encryptedName);
    return { ...described, name, key: open ? key : null };
  } catch {
    return { ...described, name: '', key: null, error: 'unreadable' };
  }
}

async function openVaultFolder(
  record: FolderRecord,
  vault: DecryptedVault,
): Promise<DecryptedFolder> {
  const described = {
    id: record.id,
    vaultId: vault.id,
    keyVersion: record.keyVersion,
    access: 'write' as const,
    via: 'vault' as const,
    parentId: record.parentId ?? null,
  };
  try {
    if (!vault.key) throw new Error('no vault key');
    const { folderKey, name, kind, keep } = await openFolderRecord(vault.key, record.id, record);
    return { ...described, name, kind, ...(keep === undefined ? {} : { keep }), key: folderKey };
  } catch {
    return { ...described, name: '', kind: 'list', key: null, error: 'unreadable' };
  }
}

async function openSharedFolder(
  record: SharedFolderRecord,
  keyPair: BoxKeyPair,
): Promise<DecryptedFolder> {
  const described = {
    id: record.folderId,
    vaultId: null,
    keyVersion: record.keyVersion,
    access: record.access,
    via: 'share' as const,
    sharedBy: record.sharedBy,
    parentId: record.parentId ?? null,
  };
  try {
    const key = await openSealed(record.sealedFolderKey, keyPair);
    const plain = (await decryptJson(key, record.folderId, record.encryptedName)) as Record<
      string,
      unknown
    > | null;
    const keep = plain?.keep;
    return {
      ...described,
      name: typeof plain?.name === 'string' ? plain.name : '',
      kind: plain?.kind === 'folder' ? 'folder' : 'list',
      ...(validKeep(keep) ? { keep } : {}),
      key,
    };
  } catch {
    return { ...described, name: '', kind: 'list', key: null, error: 'unreadable' };
  }
}

/** The item of a record in this folder, "unreadable" when it does not open. */
export function openItem(s: Sodium, record: ItemRecord, folder: DecryptedFolder): DecryptedItem {
  const described = { id: record.id, folderId: record.folderId, version: record.version };
  if (!folder.key) return { ...described, value: normaliseItem({}), error: 'unreadable' };
  try {
    return {
      ...described,
      value: normaliseItem(openJson(s, folder.key, record.id, record.ciphertext)),
    };
  } catch {
    return { ...described, value: normaliseItem({}), error: 'unreadable' };
  }
}

export interface DecryptOptions {
  /** Which units are open; every unit when absent. */
  isOpen?: (unitId: string) => boolean;
  /** false leaves the items out. */
  items?: boolean;
}

/** The units and the decrypted vaults, folders and items of the open units; failures mark records "unreadable". */
export async function decryptRecords(
  records: CachedRecords,
  keys: ViewKeys,
  options: DecryptOptions = {},
): Promise<VaultView> {
  const { isOpen = () => true, items: withItems = true } = options;
  const vaults: DecryptedVault[] = [];
  for (const record of records.vaults) vaults.push(await openVault(record, keys, isOpen));
  const units: Unit[] = vaults.map(({ id, kind, role, locked, closed }) => ({
    id,
    kind,
    role,
    closed: closed === true,
    ...(locked ? { locked } : {}),
  }));
  const vaultById = new Map(vaults.map((vault) => [vault.id, vault]));

  const folders: DecryptedFolder[] = [];
  for (const record of records.folders) {
    const vault = vaultById.get(record.vaultId);
    if (vault && !vault.closed) folders.push(await openVaultFolder(record, vault));
  }
  if (records.shared.length > 0) {
    const open = isOpen(SHARED_UNIT);
    units.push({ id: SHARED_UNIT, kind: 'group', role: 'member', closed: !open });
    const fromVaults = new Set(
      records.folders.filter((folder) => vaultById.has(folder.vaultId)).map((folder) => folder.id),
    );
    if (open) {
      for (const record of records.shared) {
        if (!fromVaults.has(record.folderId))
          folders.push(await openSharedFolder(record, keys.keyPair));
      }
    }
  }

  let items: DecryptedItem[] = [];
  if (withItems) {
    const folderById = new Map(folders.map((folder) => [folder.id, folder]));
    const shown = records.items.filter((record) => folderById.has(record.folderId));
    const s = await sodium();
    items = await mapInSlices(shown, (record) =>
      openItem(s, record, folderById.get(record.folderId)!),
    );
  }
  return { units, vaults, folders, items };
}
