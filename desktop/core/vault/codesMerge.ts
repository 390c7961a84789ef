// Several personal "Codes" vaults (made on different devices before they
// synchronised) are merged into the one whose id sorts first.
import type { DecryptedFolder, DecryptedItem, DecryptedVault } from '../../../web/core/vault';
import type { OpenContext } from '../session';
import { baseList, CODES, isList, isWritable } from './lists';

/** At most this many passes remove the emptied lists of the merged vaults. */
const prunePasses = 20;

const byIdText = (a: { id: string }, b: { id: string }): number =>
  a.id < b.id ? -1 : a.id > b.id ? 1 : 0;

const listsOf = (open: OpenContext, vaultId: string): DecryptedFolder[] =>
  open.client.folders.filter((folder) => folder.vaultId === vaultId && folder.kind !== 'folder');

/** Items by folder id, unreadable ones included: a list holding one is never emptied or deleted. */
function itemsByFolder(open: OpenContext): Map<string, DecryptedItem[]> {
  const byFolder = new Map<string, DecryptedItem[]>();
  for (const item of open.client.items())
    byFolder.set(item.folderId, [...(byFolder.get(item.folderId) ?? []), item]);
  return byFolder;
}

/** The ids of the folder and every folder below it among `folders`. */
function subtree(folders: readonly DecryptedFolder[], id: string): string[] {
  const ids = [id];
  for (let at = 0; at < ids.length; at += 1)
    for (const child of folders)
      if (child.parentId === ids[at] && !ids.includes(child.id)) ids.push(child.id);
  return ids;
}

/** Names from the top of the vault down to the folder. */
function namePath(folders: readonly DecryptedFolder[], folder: DecryptedFolder): string[] {
  const byId = new Map(folders.map((entry) => [entry.id, entry]));
  const names: string[] = [];
  const seen = new Set<string>();
  for (let at: DecryptedFolder | undefined = folder; at && !seen.has(at.id);) {
    seen.add(at.id);
    names.unshift(at.name);
    at = at.parentId === null ? undefined : byId.get(at.parentId);
  }
  return names;
}

const openCodesVaults = (open: OpenContext): DecryptedVault[] =>
  open.client.vaults
    .filter(
      (vault) =>
        vault.kind === 'personal' &&
        vault.name === CODES &&
        vault.key !== null &&
        !vault.error &&
        !vault.closed,
    )
    .sort(byIdText);

/** Moves the readable items of one source vault into the target; false when the vault is skipped. */
async function mergeVault(
  open: OpenContext,
  target: DecryptedVault,
  source: DecryptedVault,
): Promise<boolean> {
  const { client } = open;
  const lists = listsOf(open, source.id);
  const held = itemsByFolder(open);
  const readableIn = (list: DecryptedFolder) =>
    (held.get(list.id) ?? []).filter((item) => !item.error);
  if (lists.some((list) => !isList(list) || !isWritable(list))) return false;
  if (!lists.some((list) => readableIn(list).length > 0)) return false;

  const targetLists = () => listsOf(open, target.id);
  const findIn = (parentId: string | null, name: string) =>
    targetLists().find(
      (list) => list.parentId === parentId && list.name === name && isList(list) && list.key,
    );
  let root = findIn(null, CODES)?.id;
  root ??= await client.createFolder({ vaultId: target.id, name: CODES });

  const byId = new Map(lists.map((list) => [list.id, list]));
  const mapped = new Map<string, string>();
  const mapList = async (list: DecryptedFolder): Promise<string> => {
    const known = mapped.get(list.id);
    if (known) return known;
    const parent = list.parentId === null ? undefined : byId.get(list.parentId);
    let id: string;
    if (!parent && list.name === CODES) {
      id = root;
    } else {
      const parentId = parent ? await mapList(parent) : null;
      id =
        findIn(parentId, list.name)?.id ??
        (await client.createFolder({
          vaultId: target.id,
          name: list.name,
          ...(parentId !== null ? { parentId } : {}),
        }));
    }
    mapped.set(list.id, id);
    return id;
  };
  for (const list of lists) if (readableIn(list).length > 0) await mapList(list);
  for (const list of lists) {
    const folderId = mapped.get(list.id);
    if (!folderId) continue;
    for (const item of readableIn(list)) {
      await client.save({ folderId, value: item.value });
      await client.remove(item.id);
    }
  }
  return true;
}

/**
 * Leaves one list per name and parent in the target vault, deleting the empty
 * extras, then deletes the emptied leaf lists of the merged vaults that the
 * target has under the same path.
 */
export async function pruneMergedFolders(
  open: OpenContext,
  target: DecryptedVault,
  merged: readonly DecryptedVault[],
): Promise<void> {
  const { client } = open;
  const holds = (folders: readonly DecryptedFolder[], id: string, held: Map<string, unknown[]>) =>
    subtree(folders, id).some((folderId) => (held.get(folderId)?.length ?? 0) > 0);

  const lists = listsOf(open, target.id);
  const held = itemsByFolder(open);
  const groups = new Map<string, DecryptedFolder[]>();
  for (const list of lists) {
    const key = JSON.stringify([list.parentId, list.name]);
    groups.set(key, [...(groups.get(key) ?? []), list]);
  }
  const doomed = new Set<string>();
  for (const group of groups.values()) {
    if (group.length < 2) continue;
    const ranked = [...group].sort(
      (a, b) =>
        Number(holds(lists, b.id, held)) - Number(holds(lists, a.id, held)) || byIdText(a, b),
    );
    for (const extra of ranked.slice(1))
      if (isWritable(extra) && !holds(lists, extra.id, held))
        for (const id of subtree(lists, extra.id)) doomed.add(id);
  }
  // Deepest first, so that no folder is deleted before those below it.
  const depth = (id: string) =>
    namePath(
      lists,
      lists.find((list) => list.id === id)!,
    ).length;
  for (const id of [...doomed].sort((a, b) => depth(b) - depth(a))) await client.deleteFolder(id);

  const targetPaths = new Set(
    listsOf(open, target.id).map((list) =>
      JSON.stringify(namePath(listsOf(open, target.id), list)),
    ),
  );
  for (let pass = 0; pass < prunePasses; pass += 1) {
    const now = itemsByFolder(open);
    const leaves = merged.flatMap((vault) => {
      const own = listsOf(open, vault.id);
      return own.filter(
        (list) =>
          isWritable(list) &&
          (now.get(list.id)?.length ?? 0) === 0 &&
          !open.client.folders.some((child) => child.parentId === list.id) &&
          targetPaths.has(JSON.stringify(namePath(own, list))),
      );
    });
    if (leaves.length === 0) break;
    for (const leaf of leaves) await client.deleteFolder(leaf.id);
  }
}

/** Merges the open personal "Codes" vaults; one run at a time, a call during a run returns at once. */
export function codesMerger() {
  let running = false;
  return async function mergeCodesVaults(open: OpenContext): Promise<void> {
    if (running) return;
    running = true;
    try {
      const [target, ...others] = openCodesVaults(open);
      if (!target || others.length === 0) return;
      const merged: DecryptedVault[] = [];
      for (const source of others) if (await mergeVault(open, target, source)) merged.push(source);
      if (merged.length === 0) return;
      await open.client.sync();
      await pruneMergedFolders(open, target, merged);
    } finally {
      running = false;
    }
  };
}

/** Makes sure the "Codes" base list exists, then merges duplicate codes vaults; failures are ignored. */
export async function ensureCodesList(
  open: OpenContext,
  merge: (open: OpenContext) => Promise<void>,
): Promise<void> {
  if (!baseList(open.client, CODES)) await open.client.ensureBaseList(CODES).catch(() => undefined);
  await merge(open).catch(() => undefined);
}
