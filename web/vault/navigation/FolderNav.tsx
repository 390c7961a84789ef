import type { ComponentChildren, VNode } from 'preact';
import { folderPath } from '../../core/folders';
import { FolderIcon } from '../../ui/Icon';
import { VaultArt } from './VaultArt';
import { writableWithKey, parentOf, type NavFolder } from './dropRules';
import { folderDragProps, useDropTarget } from './useDropTarget';

export interface FolderNavProps<F extends NavFolder> {
  folders: readonly F[];
  currentId?: string | null;
  /** The first crumb, usually the unit switcher. */
  lead?: ComponentChildren;
  rootName: string;
  onGo: (folder: F | null) => void;
  onMove?: (folder: F, target: F | null) => void;
  onDropItems?: (target: F, ids: string[]) => void;
  onContext?: (folder: F, at: { x: number; y: number }) => void;
  count?: (folder: F) => number;
  extra?: (folder: F) => ComponentChildren;
  hideKids?: boolean;
}

const plainOrder = new Intl.Collator();

/** The folder's picture: the documents picture for plain folders, else the folder icon. */
export function FolderPicture({ folder, size }: { folder: NavFolder; size: number }): VNode {
  return folder.kind === 'folder' ? (
    <VaultArt artKey="vault-12-documents-folder" size={size} />
  ) : (
    <FolderIcon size={size} />
  );
}

/** Breadcrumbs to the current folder and a row of tiles for the folders inside it. */
export function FolderNav<F extends NavFolder>({
  folders,
  currentId,
  lead,
  rootName,
  onGo,
  onMove,
  onDropItems,
  onContext,
  count,
  extra,
  hideKids = false,
}: FolderNavProps<F>) {
  const handlers = { folders, writable: writableWithKey, onMove, onDropItems };
  const { props: dropProps, isHovered } = useDropTarget(handlers);
  const path = currentId ? folderPath(folders, currentId) : [];
  const current = path.at(-1) ?? null;
  const marked = (target: F | null, base: string) =>
    isHovered(target) ? `${base} drop-target` : base;
  const label = (folder: F) => (count ? `${folder.name} (${count(folder)})` : folder.name);

  const kids = folders
    .filter((folder) =>
      current
        ? parentOf(folders, folder)?.id === current.id && folder.id !== current.id
        : !parentOf(folders, folder),
    )
    .sort((a, b) => plainOrder.compare(a.name, b.name));

  return (
    <div class="folder-nav">
      <nav class="crumbs" aria-label="Where you are">
        {lead}
        {lead && (
          <span class="crumb-separator" aria-hidden="true">
            ›
          </span>
        )}
        {current ? (
          <button
            type="button"
            class={marked(null, 'crumb')}
            onClick={() => onGo(null)}
            {...dropProps(null)}
          >
            {rootName}
          </button>
        ) : (
          <span
            class={marked(null, 'crumb crumb-here')}
            aria-current="location"
            {...dropProps(null)}
          >
            {rootName}
          </span>
        )}
        {path.map((folder) => (
          <span key={folder.id} class="crumb-step">
            <span class="crumb-separator" aria-hidden="true">
              ›
            </span>
            {folder === current ? (
              <span
                class={marked(folder, 'crumb crumb-here')}
                aria-current="location"
                {...dropProps(folder)}
              >
                {folder.name}
              </span>
            ) : (
              <button
                type="button"
                class={marked(folder, 'crumb')}
                onClick={() => onGo(folder)}
                {...dropProps(folder)}
              >
                {folder.name}
              </button>
            )}
          </span>
        ))}
      </nav>
      {!hideKids && (
        <div class="folder-tiles" role="group" aria-label="Lists here">
          {kids.map((folder) => (
            <button
              key={folder.id}
              type="button"
              class={marked(folder, 'folder-tile')}
              title={folder.name}
              onClick={() => onGo(folder)}
              onContextMenu={
                onContext &&
                ((event: MouseEvent) => {
                  event.preventDefault();
                  onContext(folder, { x: event.clientX, y: event.clientY });
                })
              }
              {...folderDragProps(folder, handlers)}
              {...dropProps(folder)}
            >
              <FolderPicture folder={folder} size={28} />
              <span class="folder-tile-name">{label(folder)}</span>
              {extra?.(folder)}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
