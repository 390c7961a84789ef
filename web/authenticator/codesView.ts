import { folderPathName, folderSubtree, type FolderLike } from '../core/folders';
import { totpEntries, type AuthenticatorEntry } from '../core/otp';
import type { DecryptedFolder, DecryptedItem } from '../core/vault';
import { CODES_VAULT, codesVault, codesVaultIds, type PasswordsData } from '../passwords/passwords';

/** "<n> <word>", with "s" when the number is not 1. */
export const counted = (n: number, word: string): string => `${n} ${word}${n === 1 ? '' : 's'}`;

/** An entry with the stored item it came from. */
export interface CodeRow extends AuthenticatorEntry {
  item: DecryptedItem;
}

/** A folder the screen offers, with its path from the top. */
export interface CodesFolder {
  folder: DecryptedFolder;
  label: string;
}

export interface CodesData {
  mainVaultId: string | null;
  rows: CodeRow[];
  /** Folders of "Codes" vaults shown in the folder bar. */
  folders: DecryptedFolder[];
  /** The offered folders that take new items, in label order. */
  writable: CodesFolder[];
}

const labelOrder = new Intl.Collator();

/** What the authenticator shows of the vault client. */
export function codesData(data: PasswordsData): CodesData {
  const main = codesVault(data);
  const codeVaults = codesVaultIds(data);
  const fillOnly = new Set(
    data.folders.filter((folder) => folder.access === 'fill').map((folder) => folder.id),
  );
  const items = data.search('', { touch: false });
  const byId = new Map(items.map((item) => [item.id, item]));
  const rows = totpEntries(items.filter((item) => !item.error && !fillOnly.has(item.folderId))).map(
    (entry) => ({ ...entry, item: byId.get(entry.id)! }),
  );

  const all = data.folders as readonly FolderLike[];
  const used = new Set(rows.map((row) => row.folderId));
  const holdsCodes = (id: string) => folderSubtree(all, id).some((inner) => used.has(inner));
  const folders = data.folders.filter(
    (folder) =>
      folder.vaultId !== null &&
      codeVaults.has(folder.vaultId) &&
      folder.key !== null &&
      !folder.error &&
      folder.kind !== 'folder' &&
      (folder.vaultId === main?.id || holdsCodes(folder.id)),
  );
  const writable = folders
    .filter((folder) => folder.access === 'write')
    .map((folder) => ({ folder, label: folderPathName(all, folder.id) }))
    .sort((a, b) => labelOrder.compare(a.label, b.label));
  return { mainVaultId: main?.id ?? null, rows, folders, writable };
}

/** Where new accounts go unless the add panel says otherwise. */
export function defaultTarget(
  writable: readonly CodesFolder[],
  chosen: string | null,
  viewing: string | null,
): string | null {
  const has = (id: string | null) => id !== null && writable.some((one) => one.folder.id === id);
  if (has(chosen)) return chosen;
  if (has(viewing)) return viewing;
  const top = writable.find(
    (one) => one.folder.parentId === null && one.folder.name === CODES_VAULT,
  );
  return (top ?? writable[0])?.folder.id ?? null;
}

export type CodesFilter = { kind: 'home' } | { kind: 'all' } | { kind: 'folder'; folderId: string };

/** The rows for a search, "All", a folder or the home page (favourites). */
export function shownRows(
  rows: readonly CodeRow[],
  folders: readonly FolderLike[],
  query: string,
  filter: CodesFilter,
): CodeRow[] {
  const needle = query.trim().toLowerCase();
  if (needle) {
    return rows.filter((row) => `${row.name} ${row.account}`.toLowerCase().includes(needle));
  }
  if (filter.kind === 'all') return [...rows];
  if (filter.kind === 'folder') {
    const subtree = new Set(folderSubtree(folders, filter.folderId));
    return rows.filter((row) => subtree.has(row.folderId));
  }
  return rows.filter((row) => 'favourite' in row.value && row.value.favourite);
}

/** The code as shown: a space after the third digit when it is longer. */
export const spacedCode = (code: string): string =>
  code.length > 3 ? `${code.slice(0, 3)} ${code.slice(3)}` : code;

/** The found list's heading. */
export function foundHeading(fresh: number, dupes: number, skipped: number): string {
  return [
    `Found ${fresh} new ${fresh === 1 ? 'account' : 'accounts'}`,
    ...(dupes ? [`, ${dupes} already here`] : []),
    ...(skipped ? [`, ${skipped} counter-based skipped`] : []),
  ].join('');
}

/** The notice after adding. */
export function addedNotice(added: number, dupes: number, skipped: number): string {
  return [
    `Added ${counted(added, 'account')}.`,
    ...(dupes ? [` ${dupes} already here.`] : []),
    ...(skipped ? [` ${skipped} could not be brought over (counter-based).`] : []),
  ].join('');
}

export const movedNotice = (moved: number, folder: string): string =>
  `Moved ${counted(moved, 'code')} to ${folder}.`;

/** The heading's second line. */
export const summaryLine = (count: number): string =>
  count === 0
    ? 'One-time codes for your accounts, kept in your vault'
    : `${counted(count, 'account')}, codes refresh every 30 seconds`;
