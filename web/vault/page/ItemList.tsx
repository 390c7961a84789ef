import { itemSubtitle } from '../../core/items';
import type { SavedItem } from '../../core/operations';
import { Button } from '../../ui/Button';
import { AttachmentTray } from '../attachments/AttachmentCards';
import { isImage } from '../attachments/classify';
import { FileCount } from '../attachments/FileCount';
import type { Attachment } from '../attachments/previews';
import { Thumbnail } from '../attachments/Thumbnail';
import { itemsMime } from '../navigation/dropRules';
import type { PageFolder } from './seams';

/** Items a list shows: checklists live in lists but have their own screen. */
export const listedItems = (items: readonly SavedItem[]): SavedItem[] =>
  items.filter((item) => item.value.type !== 'checklist');

export interface ItemListProps {
  folder: PageFolder | null;
  hasFolders: boolean;
  items: readonly SavedItem[];
  selectedId: string | null;
  readOnly: boolean;
  /** Rows may be dragged onto other lists. */
  draggable: boolean;
  onAdd: () => void;
  onSelect: (id: string) => void;
  onView: (item: SavedItem, att: Attachment) => void;
  onDownload: (att: Attachment) => void;
}

/** The items of the open list with their first picture and file count; or what to do first. */
export function ItemList({
  folder,
  hasFolders,
  items,
  selectedId,
  readOnly,
  draggable,
  onAdd,
  onSelect,
  onView,
  onDownload,
}: ItemListProps) {
  if (!folder)
    return (
      <p class="empty-state">
        {hasFolders
          ? 'Pick a list above to see what is in it.'
          : 'No lists yet. Use “New list or folder”.'}
      </p>
    );
  const shown = listedItems(items);
  return (
    <div class="item-list-body">
      {!readOnly && (
        <Button type="button" onClick={onAdd}>
          Add item
        </Button>
      )}
      {items.length === 0 && <p class="empty-state">Nothing here yet.</p>}
      <ul class="item-rows" aria-label={`Items in ${folder.name}`}>
        {shown.map((item) => {
          const atts = (item.value.attachments ?? []) as Attachment[];
          const picture = atts.find(isImage);
          const selected = item.id === selectedId;
          return (
            <li key={item.id} class={selected ? 'item-row item-row-selected' : 'item-row'}>
              <button
                type="button"
                class="item-row-button"
                aria-pressed={selected}
                draggable={draggable}
                onDragStart={
                  draggable
                    ? (event: DragEvent) => {
                        event.dataTransfer?.setData(itemsMime, JSON.stringify([item.id]));
                        if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move';
                      }
                    : undefined
                }
                onClick={() => onSelect(item.id)}
              >
                {picture && <Thumbnail folder={folder} att={picture} size={36} />}
                <span class="item-row-text">
                  <strong class="item-row-title">{item.value.title || '(untitled)'}</strong>
                  <span class="item-row-subtitle">{itemSubtitle(item.value)}</span>
                </span>
                <FileCount n={atts.length} />
              </button>
              {selected && atts.length > 0 && (
                <AttachmentTray
                  folder={folder}
                  atts={atts}
                  onView={(att) => onView(item, att)}
                  onDownload={onDownload}
                />
              )}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
