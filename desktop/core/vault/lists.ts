// The password lists a user may write to, the two base lists and the lists of
// the codes vaults.
import { ApiError } from '../../../web/core/api';
import { isSharedFolder, type DecryptedFolder, type DecryptedVault } from '../../../web/core/vault';
import { folderPaths } from '../itemFields';
import type { OpenContext } from '../session';

export const PASSWORDS = 'Passwords';
export const CODES = 'Codes';
const UNNAMED = 'Unnamed folder';

export interface WritableList {
  id: string;
  name: string;
  own: string;
  parentId: string | null;
  shared: boolean;
  vaultId: string | null;
  isDefault: boolean;
  isCodes: boolean;
}

type View = { folders: readonly DecryptedFolder[]; vaults: readonly DecryptedVault[] };

export const isReadable = (folder: DecryptedFolder): boolean => !folder.error;
/** A readable folder that holds items rather than documents. */
export const isList = (folder: DecryptedFolder): boolean =>
  isReadable(folder) && folder.kind !== 'folder';
export const isWritable = (folder: DecryptedFolder): boolean =>
  !folder.error && folder.key !== null && folder.access === 'write';
export const isFillOnly = (folder: DecryptedFolder | undefined): boolean =>
  folder?.access === 'fill';

const vaultNamed = (view: View, vaultId: string | null, name: string): boolean =>
  vaultId !== null && view.vaults.some((vault) => vault.id === vaultId && vault.name === name);

/** Whether the folder lies in a vault named "Codes". */
export const inCodesVault = (view: View, folder: DecryptedFolder): boolean =>
  vaultNamed(view, folder.vaultId, CODES);

/** The top list of that name in a vault of that name; of several, the one whose vault id sorts first. */
export function baseList(view: View, name: string): DecryptedFolder | undefined {
  return view.folders
    .filter(
      (folder) =>
        isList(folder) &&
        folder.parentId === null &&
        folder.name === name &&
        vaultNamed(view, folder.vaultId, name),
    )
    .sort((a, b) => (a.vaultId! < b.vaultId! ? -1 : a.vaultId! > b.vaultId! ? 1 : 0))[0];
}

/** The lists the user may write to: the default list first, then unshared before shared ones. */
export function writableLists(view: View): WritableList[] {
  const paths = folderPaths(view.folders);
  const home = baseList(view, PASSWORDS);
  const codes = baseList(view, CODES);
  const lists = view.folders
    .filter((folder) => isList(folder) && isWritable(folder))
    .map((folder) => ({
      id: folder.id,
      name: folder.name === '' ? UNNAMED : (paths.get(folder.id) ?? folder.name),
      own: folder.name === '' ? UNNAMED : folder.name,
      parentId: folder.parentId ?? null,
      shared: isSharedFolder(view, folder.id),
      vaultId: folder.vaultId,
      isDefault: folder.id === home?.id,
      isCodes: folder.id === codes?.id,
    }));
  const rank = (list: WritableList) => (list.isDefault ? 0 : list.shared ? 2 : 1);
  return lists
    .map((list, at) => ({ list, at }))
    .sort((a, b) => rank(a.list) - rank(b.list) || a.at - b.at)
    .map(({ list }) => list);
}

/** The writable list of that id, or the first writable list when no id is given. */
export function targetList(open: OpenContext, id: unknown): DecryptedFolder {
  const lists = writableLists(open.client);
  const wanted =
    typeof id === 'string' && id !== '' ? lists.find((list) => list.id === id) : lists[0];
  if (typeof id === 'string' && id !== '' && !wanted) throw new ApiError(404, 'not_found');
  if (!wanted) throw new ApiError(409, 'no_folder');
  return open.client.folders.find((folder) => folder.id === wanted.id)!;
}

/** Makes the "Passwords" base list when there is no default list; failures leave things as they are. */
export async function ensureDefaultList(open: OpenContext): Promise<void> {
  if (baseList(open.client, PASSWORDS)) return;
  await open.client.ensureBaseList(PASSWORDS).catch(() => undefined);
}

/** The list a new login goes into; without a chosen one, the "Passwords" base list is made first. */
export async function saveTarget(open: OpenContext, id: unknown): Promise<DecryptedFolder> {
  if (id === undefined || id === null || id === '') await ensureDefaultList(open);
  return targetList(open, id);
}
