// The password lists a new login may go into.
import { ApiError } from '../../../web/core/api';
import { folderPathName } from '../../../web/core/folders';
import { SHARED_UNIT, isSharedFolder, type DecryptedFolder } from '../../../web/core/vault';
import type { OpenContext } from '../session';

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

/** Lists the user may write to: the default "Passwords" list first, then unshared before shared. */
export function writableLists({ client }: OpenContext): WritableList[] {
  const vaultName = new Map(client.vaults.map((vault) => [vault.id, vault.name]));
  const tree = client.folders.map((folder) => ({
    ...folder,
    vaultId: folder.vaultId ?? SHARED_UNIT,
  }));
  const isBase = (folder: DecryptedFolder, name: string) =>
    folder.name === name &&
    folder.parentId === null &&
    folder.vaultId !== null &&
    vaultName.get(folder.vaultId) === name;
  const lists = client.folders
    .filter((folder) => !folder.error && folder.kind !== 'folder' && folder.access === 'write')
    .map((folder) => ({
      id: folder.id,
      name: folderPathName(tree, folder.id) || UNNAMED,
      own: folder.name || UNNAMED,
      parentId: folder.parentId ?? null,
      shared: isSharedFolder(client, folder.id),
      vaultId: folder.vaultId,
      isDefault: isBase(folder, 'Passwords'),
      isCodes: isBase(folder, 'Codes'),
    }));
  const rank = (list: WritableList) => (list.isDefault ? 0 : list.shared ? 2 : 1);
  return lists
    .map((list, position) => ({ list, position }))
    .sort((a, b) => rank(a.list) - rank(b.list) || a.position - b.position)
    .map(({ list }) => list);
}

/** The writable list of that id, or the first one; 404 for an unknown id, 409 when none exists. */
export function targetList(open: OpenContext, id?: unknown): WritableList {
  const lists = writableLists(open);
  if (id !== undefined && id !== null && id !== '') {
    const found = lists.find((list) => list.id === id);
    if (!found) throw new ApiError(404, 'not_found');
    return found;
  }
  if (lists.length === 0) throw new ApiError(409, 'no_folder');
  return lists[0]!;
}
