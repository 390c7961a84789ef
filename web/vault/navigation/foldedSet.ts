/** Collapsed folders of a tree, kept in local storage per collapse key. */
const storageKey = (collapseKey: string) => `tessalock.folded.${collapseKey}`;

/** The stored set; anything unreadable counts as empty. */
export function readFolded(collapseKey: string): Set<string> {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(storageKey(collapseKey)) ?? '[]');
    return new Set(Array.isArray(stored) ? stored.filter((id) => typeof id === 'string') : []);
  } catch {
    return new Set();
  }
}

/** Stores the set; a failed write only loses the remembered state. */
export function writeFolded(collapseKey: string, folded: ReadonlySet<string>): void {
  try {
    localStorage.setItem(storageKey(collapseKey), JSON.stringify([...folded]));
  } catch {
    // nothing to do: the tree still works, it just forgets
  }
}

/** The collapsed ancestors of a folder, walking up until a missing parent or a folder met twice. */
export function collapsedAncestors(
  folders: readonly { id: string; parentId?: string | null }[],
  selectedId: string | null | undefined,
  folded: ReadonlySet<string>,
): string[] {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const met = new Set<string>();
  const found: string[] = [];
  let at = selectedId ? byId.get(selectedId) : undefined;
  while (at && !met.has(at.id)) {
    met.add(at.id);
    const parent = at.parentId ? byId.get(at.parentId) : undefined;
    if (parent && folded.has(parent.id)) found.push(parent.id);
    at = parent;
  }
  return found;
}
