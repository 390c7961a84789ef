import { useState } from 'preact/hooks';
import {
  acceptsFolder,
  acceptsItems,
  droppedItems,
  folderMime,
  itemsMime,
  type NavFolder,
} from './dropRules';

/** The folder being dragged in this page; drag data cannot be read before the drop. */
let draggedFolder: string | null = null;

export const draggedFolderId = (): string | null => draggedFolder;

export interface DragProps {
  draggable?: boolean;
  onDragStart?: (event: DragEvent) => void;
  onDragEnd?: () => void;
}

export interface DropProps {
  onDragOver: (event: DragEvent) => void;
  onDragLeave: () => void;
  onDrop: (event: DragEvent) => void;
}

export interface DropHandlers<F extends NavFolder> {
  folders: readonly F[];
  writable: (folder: NavFolder) => boolean;
  onMove?: ((folder: F, target: F | null) => void) | undefined;
  onDropItems?: ((target: F, ids: string[]) => void) | undefined;
}

/** Drag start of a folder tile or row; null when the folder may not be dragged. */
export function folderDragProps<F extends NavFolder>(
  folder: F,
  { writable, onMove }: DropHandlers<F>,
  onDragChange?: (id: string | null) => void,
): DragProps {
  if (!onMove || !writable(folder)) return {};
  return {
    draggable: true,
    onDragStart: (event: DragEvent) => {
      event.dataTransfer?.setData(folderMime, folder.id);
      if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move';
      draggedFolder = folder.id;
      onDragChange?.(folder.id);
    },
    onDragEnd: () => {
      draggedFolder = null;
      onDragChange?.(null);
    },
  };
}

/** Drop handling for folder targets (null for the top), with the hovered target marked. */
export function useDropTarget<F extends NavFolder>(handlers: DropHandlers<F>) {
  const [hovered, setHovered] = useState<string | null>(null);
  const keyOf = (target: F | null) => target?.id ?? '';

  const accepts = (event: DragEvent, target: F | null): 'items' | 'folder' | null => {
    const types = [...(event.dataTransfer?.types ?? [])];
    if (types.includes(itemsMime))
      return handlers.onDropItems && acceptsItems(target, handlers.writable) ? 'items' : null;
    if (types.includes(folderMime) && handlers.onMove && draggedFolder)
      return acceptsFolder(handlers.folders, draggedFolder, target) ? 'folder' : null;
    return null;
  };

  const props = (target: F | null): DropProps => ({
    onDragOver: (event: DragEvent) => {
      if (!accepts(event, target)) return;
      event.preventDefault();
      setHovered(keyOf(target));
    },
    onDragLeave: () => setHovered((was) => (was === keyOf(target) ? null : was)),
    onDrop: (event: DragEvent) => {
      const kind = accepts(event, target);
      setHovered(null);
      if (!kind) return;
      event.preventDefault();
      if (kind === 'items') {
        const ids = droppedItems(event.dataTransfer?.getData(itemsMime) ?? '');
        if (ids && target) handlers.onDropItems?.(target, ids);
        return;
      }
      const id = event.dataTransfer?.getData(folderMime) || draggedFolder;
      const dragged = handlers.folders.find((folder) => folder.id === id);
      draggedFolder = null;
      if (dragged && acceptsFolder(handlers.folders, dragged.id, target))
        handlers.onMove?.(dragged, target);
    },
  });

  const isHovered = (target: F | null) => hovered === keyOf(target);
  return { props, isHovered };
}
