import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { folderTree, type FolderNode } from '../../core/folders';
import { writableAccess, parentOf, type NavFolder } from './dropRules';
import { FolderPicture } from './FolderNav';
import { collapsedAncestors, readFolded, writeFolded } from './foldedSet';
import { draggedFolderId, folderDragProps, useDropTarget } from './useDropTarget';

export interface FolderTreeProps<F extends NavFolder> {
  folders: readonly F[];
  selectedId?: string | null;
  onPick: (folder: F) => void;
  extra?: (folder: F) => ComponentChildren;
  onMove?: (folder: F, target: F | null) => void;
  count?: (folder: F) => number;
  onDropItems?: (target: F, ids: string[]) => void;
  onContext?: (folder: F, at: { x: number; y: number }) => void;
  collapseKey?: string;
}

/** The collapsible folder tree, with the selection's ancestors always open. */
export function FolderTree<F extends NavFolder>({
  folders,
  selectedId,
  onPick,
  extra,
  onMove,
  count,
  onDropItems,
  onContext,
  collapseKey = 'default',
}: FolderTreeProps<F>) {
  const [folded, setFolded] = useState(() => readFolded(collapseKey));
  const [dragging, setDragging] = useState<string | null>(null);
  const handlers = { folders, writable: writableAccess, onMove, onDropItems };
  const { props: dropProps, isHovered } = useDropTarget(handlers);

  const store = (next: Set<string>) => {
    setFolded(next);
    writeFolded(collapseKey, next);
  };

  useEffect(() => {
    const closed = collapsedAncestors(folders, selectedId, folded);
    if (!closed.length) return;
    const next = new Set(folded);
    for (const id of closed) next.delete(id);
    store(next);
    // Only a new selection or new folders open ancestors; toggling by hand stays as chosen.
  }, [selectedId, folders]);

  const toggle = (id: string) => {
    const next = new Set(folded);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    store(next);
  };

  const dragged = dragging ?? draggedFolderId();
  const draggedFolder = dragged ? folders.find((folder) => folder.id === dragged) : undefined;
  const showTopZone = !!onMove && !!draggedFolder && !!parentOf(folders, draggedFolder);

  const row = (node: FolderNode<F>): ComponentChildren => {
    const { folder } = node;
    const open = !folded.has(folder.id);
    const classes = [
      'tree-row',
      folder.id === selectedId && 'active',
      isHovered(folder) && 'drop-target',
    ];
    return (
      <li key={folder.id}>
        <div
          class={classes.filter(Boolean).join(' ')}
          style={{ paddingLeft: `${(node.depth - 1) * 14}px` }}
          {...dropProps(folder)}
        >
          {node.children.length > 0 ? (
            <button
              type="button"
              class="tree-toggle"
              aria-label={`${open ? 'Collapse' : 'Expand'} ${folder.name}`}
              aria-expanded={open}
              onClick={() => toggle(folder.id)}
            >
              {open ? '▾' : '▸'}
            </button>
          ) : (
            <span class="tree-toggle-space" />
          )}
          <button
            type="button"
            class="tree-pick"
            title={folder.name}
            aria-current={folder.id === selectedId || undefined}
            onClick={() => onPick(folder)}
            onContextMenu={
              onContext &&
              ((event: MouseEvent) => {
                event.preventDefault();
                onContext(folder, { x: event.clientX, y: event.clientY });
              })
            }
            {...folderDragProps(folder, handlers, setDragging)}
          >
            <FolderPicture folder={folder} size={20} />
            <span class="tree-name">
              {count ? `${folder.name} (${count(folder)})` : folder.name}
            </span>
          </button>
          {extra?.(folder)}
        </div>
        {open && node.children.length > 0 && <ul role="group">{node.children.map(row)}</ul>}
      </li>
    );
  };

  return (
    <div class="folder-tree">
      {showTopZone && (
        <div
          class={['tree-top-zone', isHovered(null) && 'drop-target'].filter(Boolean).join(' ')}
          role="button"
          aria-label="Move to top level"
          {...dropProps(null)}
        >
          Drop here for the top level
        </div>
      )}
      <ul class="tree-list">{folderTree(folders).map(row)}</ul>
    </div>
  );
}
