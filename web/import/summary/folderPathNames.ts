export interface NamedFolder {
  id: string;
  name: string;
  parentId?: string | null;
}

/** Each folder with its path through the given folders ("Work › Mail"), in locale order. */
export function folderPathNames(folders: readonly NamedFolder[]): { id: string; path: string }[] {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const pathOf = (folder: NamedFolder): string => {
    const names = [folder.name];
    const seen = new Set([folder.id]);
    let parent = folder.parentId ? byId.get(folder.parentId) : undefined;
    while (parent && !seen.has(parent.id)) {
      names.unshift(parent.name);
      seen.add(parent.id);
      parent = parent.parentId ? byId.get(parent.parentId) : undefined;
    }
    return names.join(' › ');
  };
  return folders
    .map((folder) => ({ id: folder.id, path: pathOf(folder) }))
    .sort((a, b) => a.path.localeCompare(b.path));
}
