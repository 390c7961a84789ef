/** The parts of a decrypted folder that its place in the tree depends on. */
export interface FolderLike {
  id: string;
  vaultId: string;
  parentId?: string | null;
  name: string;
}

export interface FolderNode<F extends FolderLike = FolderLike> {
  folder: F;
  /** 1 for a top folder */
  depth: number;
  children: FolderNode<F>[];
}

/** A folder tree is at most this many levels deep. */
export const maxFolderDepth = 5;

const collator = new Intl.Collator(undefined, { numeric: true });

/** Natural order of names (List 2 before List 10), then by id. */
export function byFolderName(a: FolderLike, b: FolderLike): number {
  return collator.compare(a.name, b.name) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

/** The sorted children of each folder; a parent outside the list or the folder itself makes a top folder. */
function childIndex<F extends FolderLike>(folders: readonly F[]) {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const children = new Map<string, F[]>();
  const tops: F[] = [];
  for (const folder of [...folders].sort(byFolderName)) {
    const parentId = folder.parentId;
    if (parentId && parentId !== folder.id && byId.has(parentId)) {
      children.set(parentId, [...(children.get(parentId) ?? []), folder]);
    } else {
      tops.push(folder);
    }
  }
  return { byId, tops, childrenOf: (id: string) => children.get(id) ?? [] };
}

/** Top nodes, each folder placed once; folders on a cycle of parents become extra top nodes. */
export function folderTree<F extends FolderLike>(folders: readonly F[]): FolderNode<F>[] {
  const { tops, childrenOf } = childIndex(folders);
  const placed = new Set<string>();
  const build = (folder: F, depth: number): FolderNode<F> => {
    placed.add(folder.id);
    const children: FolderNode<F>[] = [];
    for (const child of childrenOf(folder.id)) {
      if (!placed.has(child.id)) children.push(build(child, depth + 1));
    }
    return { folder, depth, children };
  };
  const nodes = tops.map((folder) => build(folder, 1));
  for (const folder of [...folders].sort(byFolderName)) {
    if (!placed.has(folder.id)) nodes.push(build(folder, 1));
  }
  return nodes;
}

/** The folders from the top down to this one; empty for an unknown id. */
export function folderPath<F extends FolderLike>(folders: readonly F[], id: string): F[] {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const path: F[] = [];
  const seen = new Set<string>();
  for (
    let folder = byId.get(id);
    folder && !seen.has(folder.id);
    folder = folder.parentId ? byId.get(folder.parentId) : undefined
  ) {
    seen.add(folder.id);
    path.unshift(folder);
  }
  return path;
}

export function folderPathName(folders: readonly FolderLike[], id: string): string {
  return folderPath(folders, id)
    .map((folder) => folder.name)
    .join(' › ');
}

/** The id of the folder (first, even when unknown) and of every folder below it. */
export function folderSubtree(folders: readonly FolderLike[], id: string): string[] {
  const { childrenOf } = childIndex(folders);
  const ids = [id];
  const seen = new Set(ids);
  const visit = (parentId: string) => {
    for (const child of childrenOf(parentId)) {
      if (seen.has(child.id)) continue;
      seen.add(child.id);
      ids.push(child.id);
      visit(child.id);
    }
  };
  visit(id);
  return ids;
}

/** Levels of the folder's subtree: 1 for a folder without children. */
export function subtreeDepth(folders: readonly FolderLike[], id: string): number {
  const { childrenOf } = childIndex(folders);
  const seen = new Set<string>();
  const depth = (folderId: string): number => {
    if (seen.has(folderId)) return 0;
    seen.add(folderId);
    return 1 + Math.max(0, ...childrenOf(folderId).map((child) => depth(child.id)));
  };
  return depth(id);
}

/** Folders of the same vault that this folder may move under without passing the depth limit. */
export function moveTargets<F extends FolderLike>(folders: readonly F[], id: string): F[] {
  const moved = folders.find((folder) => folder.id === id);
  if (!moved) return [];
  const below = new Set(folderSubtree(folders, id));
  const depth = subtreeDepth(folders, id);
  return folders
    .filter(
      (target) =>
        target.vaultId === moved.vaultId &&
        !below.has(target.id) &&
        folderPath(folders, target.id).length + depth <= maxFolderDepth,
    )
    .sort(byFolderName);
}
