import { folderPathName, folderSubtree, type FolderLike } from '../core/folders';
import type { DecryptedFolder, DecryptedVault } from '../core/vault';
import { PASSWORDS_VAULT } from './passwords';

/** "<n> <word>", with "s" when the number is not 1. */
export const counted = (n: number, word: string): string => `${n} ${word}${n === 1 ? '' : 's'}`;

/** A folder of the "Passwords" vault that items may be saved in. */
export interface WritableList {
  folder: DecryptedFolder;
  /** "<vault name> › <path>". */
  label: string;
}

/** The lists of the vault with their key, writable, and not plain folders; in label order. */
export function writableLists(
  vault: Pick<DecryptedVault, 'id' | 'name'>,
  folders: readonly DecryptedFolder[],
): WritableList[] {
  const all = folders as readonly FolderLike[];
  return folders
    .filter(
      (folder) =>
        folder.vaultId === vault.id &&
        folder.key !== null &&
        !folder.error &&
        folder.access === 'write' &&
        folder.kind !== 'folder',
    )
    .map((folder) => ({ folder, label: `${vault.name} › ${folderPathName(all, folder.id)}` }))
    .sort((a, b) => labelOrder.compare(a.label, b.label));
}

const labelOrder = new Intl.Collator();

/** The list "Add password" offers first: the open one, else the top "Passwords", else the first. */
export function defaultList(lists: readonly WritableList[], openId: string | null): string | null {
  const open = lists.find((list) => list.folder.id === openId);
  const top = lists.find(
    (list) => list.folder.parentId === null && list.folder.name === PASSWORDS_VAULT,
  );
  return (open ?? top ?? lists[0])?.folder.id ?? null;
}

/** Whether any other folder lies below this one. */
export function hasSublists(folders: readonly DecryptedFolder[], folderId: string): boolean {
  return folderSubtree(folders as readonly FolderLike[], folderId).some((id) => id !== folderId);
}

/** The ids from the last clicked row to this one, both included, in the listed order. */
export function pickRange(ids: readonly string[], from: string | null, to: string): string[] {
  const end = ids.indexOf(to);
  const start = from === null ? -1 : ids.indexOf(from);
  if (end < 0) return [];
  if (start < 0) return [to];
  return ids.slice(Math.min(start, end), Math.max(start, end) + 1);
}

/** The notice after a move. */
export function movedNotice(moved: number, list: string, stayed: number): string {
  const head = `Moved ${counted(moved, 'password')} to ${list}.`;
  if (stayed === 0) return head;
  return `${head} ${stayed} with attachments stayed where ${stayed === 1 ? 'it is' : 'they are'}.`;
}

export const deleteListQuestion = (list: string, count: number): string =>
  `Delete “${list}” and its ${counted(count, 'password')}?`;

export const unreadableNotice = (n: number): string =>
  `${counted(n, 'item')} could not be opened. A folder may have been re-keyed a moment ago; they should appear after the next change.`;

/** The row's second line: "U:" with the username, and the place outside a list. */
export function rowSubtitle(username: string, place: string, inList: boolean): string {
  return [`U: ${username}`, ...(inList ? [] : [place])].join(' · ');
}
