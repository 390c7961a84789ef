import type { Session } from '../core/account';
import type { ServiceClient } from '../core/api';
import { memoryStore } from '../core/cache';
import type { Bytes } from '../core/crypto';
import { folderPathName, folderSubtree, type FolderLike } from '../core/folders';
import {
  createVaultClient,
  type DecryptedFolder,
  type DecryptedItem,
  type DecryptedVault,
  type VaultClientOptions,
} from '../core/vault';

export const PASSWORDS_VAULT = 'Passwords';
export const CODES_VAULT = 'Codes';
/** The client's automatic lock of units without their own setting, in minutes. */
export const passwordsLockMinutes = 15;
/** How often the application asks the client to close idle units. */
export const lockTickMs = 60_000;

/** What the functions below read of the vault client. */
export interface PasswordsData {
  readonly vaults: readonly DecryptedVault[];
  readonly folders: readonly DecryptedFolder[];
  search(text: string, options?: { touch?: boolean }): DecryptedItem[];
}

/** The session, with the keys of vaults whose own password was typed, shared by its clients. */
export type PasswordsSession = Session & { vaultKeys?: Map<string, Bytes> };

export interface OpenPasswordsOptions {
  onAllClosed?: () => void;
  /** Hears every change of the client's view. */
  onChange?: () => void;
  /** Further client options (tests: key derivation, clock). */
  client?: Partial<VaultClientOptions>;
}

/**
 * The vault client of a signed-in user: kept in memory only, 15 minutes of
 * automatic lock, and synchronised once before it is handed out.
 */
export async function openPasswords(
  http: ServiceClient,
  session: PasswordsSession,
  { onAllClosed, onChange, client: extra = {} }: OpenPasswordsOptions = {},
) {
  const client = await createVaultClient({
    http,
    store: memoryStore(),
    vmk: session.vmk,
    keyPair: session.keyPair,
    lockMinutes: passwordsLockMinutes,
    vaultKeys: (session.vaultKeys ??= new Map()),
    ...(onAllClosed ? { onAllClosed } : {}),
    ...(onChange ? { onChange } : {}),
    ...extra,
  });
  await client.sync();
  return client;
}

const special = (vault: DecryptedVault, name: string) =>
  vault.kind === 'personal' && vault.name === name;

export const isPasswordsVault = (vault: DecryptedVault) => special(vault, PASSWORDS_VAULT);
export const isCodesVault = (vault: DecryptedVault) => special(vault, CODES_VAULT);

/** The first readable "Passwords" vault, or null. */
export function passwordsVault(data: PasswordsData): DecryptedVault | null {
  return data.vaults.find((vault) => isPasswordsVault(vault) && !vault.error) ?? null;
}

/** Ids of every readable "Codes" vault. */
export function codesVaultIds(data: PasswordsData): Set<string> {
  return new Set(
    data.vaults.filter((vault) => isCodesVault(vault) && !vault.error).map((vault) => vault.id),
  );
}

/** The readable "Codes" vault whose id sorts first, or null. */
export function codesVault(data: PasswordsData): DecryptedVault | null {
  const [first] = [...codesVaultIds(data)].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return data.vaults.find((vault) => vault.id === first) ?? null;
}

/** A folder as the screens need it: what the user may do there and who shared it. */
export interface FolderAccessView {
  id: string;
  vaultId: string | null;
  name: string;
  key: Bytes;
  keyVersion: number;
  readOnly: boolean;
  fillOnly: boolean;
  sharedBy: string | null;
}

/** The folder's access, or null when it is unknown or has no key. */
export function folderOf(data: PasswordsData, folderId: string): FolderAccessView | null {
  const folder = data.folders.find((candidate) => candidate.id === folderId);
  if (!folder?.key) return null;
  return {
    id: folder.id,
    vaultId: folder.vaultId,
    name: folder.name,
    key: folder.key,
    keyVersion: folder.keyVersion,
    readOnly: folder.access !== 'write',
    fillOnly: folder.access === 'fill',
    sharedBy: folder.sharedBy ?? null,
  };
}

export interface PasswordRow extends DecryptedItem {
  /** Vault and folder path, or the folder path and who shared it. */
  where: string;
  /** The folder path for own folders, else the same as `where`. */
  place: string;
}

export interface PasswordRowOptions {
  query?: string;
  favourites?: boolean;
  /** Every type of item, not only logins. */
  all?: boolean;
  /** This folder and every folder below it. */
  folderId?: string;
  vaultId?: string;
}

const titleOrder = new Intl.Collator();

/** The rows of the passwords screen and how many items could not be read. */
export function passwordRows(
  data: PasswordsData,
  { query = '', favourites = false, all = false, folderId, vaultId }: PasswordRowOptions = {},
): { rows: PasswordRow[]; unreadable: number } {
  const folders = data.folders as readonly FolderLike[];
  const subtree = folderId === undefined ? null : new Set(folderSubtree(folders, folderId));
  const folderById = new Map(data.folders.map((folder) => [folder.id, folder]));
  const vaultNames = new Map(data.vaults.map((vault) => [vault.id, vault.name]));
  const places = new Map<string, { where: string; place: string }>();
  const placeOf = (folder: DecryptedFolder | undefined, id: string) => {
    let known = places.get(id);
    if (!known) {
      const path = folderPathName(folders, id);
      if (folder?.via === 'share' || (folder && folder.vaultId === null)) {
        const where = `${path} (from ${folder.sharedBy || 'a former member'})`;
        known = { where, place: where };
      } else {
        const vaultName = (folder?.vaultId && vaultNames.get(folder.vaultId)) ?? '';
        known = { where: `${vaultName} › ${path}`, place: path };
      }
      places.set(id, known);
    }
    return known;
  };

  const rows: PasswordRow[] = [];
  let unreadable = 0;
  for (const item of data.search(query, { touch: false })) {
    if (item.error) {
      unreadable += 1;
      continue;
    }
    if (subtree && !subtree.has(item.folderId)) continue;
    const folder = folderById.get(item.folderId);
    if (vaultId !== undefined && folder?.vaultId !== vaultId) continue;
    if (!all && item.value.type !== 'login') continue;
    if (favourites && !('favourite' in item.value && item.value.favourite)) continue;
    rows.push({ ...item, ...placeOf(folder, item.folderId) });
  }
  rows.sort(
    (a, b) =>
      titleOrder.compare(a.value.title, b.value.title) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
  );
  return { rows, unreadable };
}

/** The rows the password health check looks at: every login outside fill-only folders. */
export function healthRows(data: PasswordsData): PasswordRow[] {
  const fillOnly = new Set(
    data.folders.filter((folder) => folder.access === 'fill').map((folder) => folder.id),
  );
  return passwordRows(data).rows.filter((row) => !fillOnly.has(row.folderId));
}

export type PasswordsClient = Awaited<ReturnType<typeof openPasswords>>;
