import { moveTargets, type FolderLike } from '../../core/folders';

/** Drag types of the vault screens. */
export const itemsMime = 'text/tessalock-items';
export const folderMime = 'text/tessalock-folder';

/** What the navigation pieces look at of a folder. */
export interface NavFolder extends FolderLike {
  kind?: string;
  access?: string;
  readOnly?: boolean;
  key?: unknown;
}

/** Writable in the breadcrumb bar: it must also have its key. */
export const writableWithKey = (folder: NavFolder): boolean =>
  folder.access !== 'read' && !folder.readOnly && folder.key != null;

/** Writable in the tree, where the key is not looked at. */
export const writableAccess = (folder: NavFolder): boolean =>
  folder.access !== 'read' && !folder.readOnly;

/** A parent that is in the list; a folder without one is at the top. */
export function parentOf<F extends NavFolder>(folders: readonly F[], folder: F): F | undefined {
  const { parentId } = folder;
  if (!parentId || parentId === folder.id) return undefined;
  return folders.find((candidate) => candidate.id === parentId);
}

/** Items may land on a writable list, never on a plain folder or the top. */
export function acceptsItems(
  target: NavFolder | null,
  writable: (folder: NavFolder) => boolean,
): boolean {
  return target !== null && writable(target) && target.kind !== 'folder';
}

/**
 * Whether a dragged folder may move onto the target (null for the top): to the top only when it
 * is not there already; otherwise into one of its move targets that is not already its parent.
 */
export function acceptsFolder<F extends NavFolder>(
  folders: readonly F[],
  draggedId: string,
  target: F | null,
): boolean {
  const dragged = folders.find((folder) => folder.id === draggedId);
  if (!dragged) return false;
  const parent = parentOf(folders, dragged);
  if (target === null) return parent !== undefined;
  if (parent?.id === target.id) return false;
  return moveTargets(folders, draggedId).some((folder) => folder.id === target.id);
}

/** The item ids of an item drag, or none when the data is not a list of ids. */
export function droppedItems(data: string): string[] | null {
  try {
    const ids: unknown = JSON.parse(data);
    return Array.isArray(ids) && ids.every((id) => typeof id === 'string') ? ids : null;
  } catch {
    return null;
  }
}
