import { useCallback, useEffect, useMemo, useRef } from 'preact/hooks';
import { itemSubtitle } from '../../core/items';
import type { SavedItem } from '../../core/operations';
import { Button } from '../../ui/Button';
import { memo } from '../../ui/memo';
import { entryPlace, rowStyle, useWindowedList } from '../../ui/useWindowedList';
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

/** A row's usual height: a title and a subtitle. Rows are measured once drawn. */
const ROW_HEIGHT = 47;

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

interface ItemRowProps {
  folder: PageFolder;
  item: SavedItem;
  index: number;
  count: number;
  offset: number;
  selected: boolean;
  tabbable: boolean;
  draggable: boolean;
  measure: (node: Element | null) => void;
  onSelect: (index: number, id: string) => void;
  onView: (item: SavedItem, att: Attachment) => void;
  onDownload: (att: Attachment) => void;
}

/** One item with its first picture and file count; the selected one shows its files. */
const ItemRow = memo(function ItemRow({
  folder,
  item,
  index,
  count,
  offset,
  selected,
  tabbable,
  draggable,
  measure,
  onSelect,
  onView,
  onDownload,
}: ItemRowProps) {
  const atts = (item.value.attachments ?? []) as Attachment[];
  const picture = atts.find(isImage);
  return (
    <li
      ref={measure}
      {...entryPlace(index, index, count, rowStyle(offset, 0, 1, 0))}
      class={selected ? 'item-row item-row-selected' : 'item-row'}
    >
      <button
        type="button"
        class="item-row-button"
        aria-pressed={selected}
        tabIndex={tabbable ? 0 : -1}
        draggable={draggable}
        onDragStart={
          draggable
            ? (event: DragEvent) => {
                event.dataTransfer?.setData(itemsMime, JSON.stringify([item.id]));
                if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move';
              }
            : undefined
        }
        onClick={() => onSelect(index, item.id)}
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
});

/** The items of the open list with their first picture and file count; or what to do first. */
export function ItemList(props: ItemListProps) {
  const { folder, hasFolders, items, readOnly, onAdd } = props;
  if (!folder)
    return (
      <p class="empty-state">
        {hasFolders
          ? 'Pick a list above to see what is in it.'
          : 'No lists yet. Use “New list or folder”.'}
      </p>
    );
  return (
    <div class="item-list-body">
      {!readOnly && (
        <Button type="button" onClick={onAdd}>
          Add item
        </Button>
      )}
      {items.length === 0 && <p class="empty-state">Nothing here yet.</p>}
      <ItemRows key={folder.id} {...props} folder={folder} />
    </div>
  );
}

/** The rows, of which only those on screen are drawn. */
function ItemRows(props: ItemListProps & { folder: PageFolder }) {
  const { folder, items, selectedId, draggable } = props;
  const shown = useMemo(() => listedItems(items), [items]);
  const list = useWindowedList<HTMLUListElement>({
    count: shown.length,
    rowHeight: ROW_HEIGHT,
    getKey: useCallback((index: number) => shown[index]!.id, [shown]),
  });

  // Rows keep the same handlers from one drawing to the next.
  const latest = useRef(props);
  latest.current = props;
  const { setActive, scrollToRow } = list;
  // A click tells where its row is: selecting it then needs no search of the
  // list, and no scroll, the row being on screen.
  const clicked = useRef<{ id: string; index: number } | null>(null);
  const onSelect = useCallback(
    (index: number, id: string) => {
      clicked.current = { id, index };
      setActive(index);
      latest.current.onSelect(id);
    },
    [setActive],
  );
  const onView = useCallback(
    (item: SavedItem, att: Attachment) => latest.current.onView(item, att),
    [],
  );
  const onDownload = useCallback((att: Attachment) => latest.current.onDownload(att), []);

  // The selected item (also one named in the address) is the row Tab reaches, scrolled into view.
  const selectedIndex = useMemo(() => {
    if (selectedId === null) return -1;
    const hint = clicked.current;
    if (hint?.id === selectedId && shown[hint.index]?.id === selectedId) return hint.index;
    return shown.findIndex((item) => item.id === selectedId);
  }, [shown, selectedId]);
  useEffect(() => {
    if (selectedIndex < 0) return;
    setActive(selectedIndex);
    const hint = clicked.current;
    if (hint?.id !== selectedId || hint.index !== selectedIndex) scrollToRow(selectedIndex);
  }, [selectedIndex, setActive, scrollToRow]);

  return (
    <ul
      ref={list.listRef}
      class="item-rows"
      aria-label={`Items in ${folder.name}`}
      style={`height:${list.totalSize}px`}
      onKeyDown={list.onKeyDown}
      onFocusIn={list.onFocusIn}
    >
      {list.drawn.map(({ index, offset }) => {
        const item = shown[index]!;
        return (
          <ItemRow
            key={item.id}
            folder={folder}
            item={item}
            index={index}
            count={shown.length}
            offset={offset}
            selected={index === selectedIndex}
            tabbable={index === list.active}
            draggable={draggable}
            measure={list.measure}
            onSelect={onSelect}
            onView={onView}
            onDownload={onDownload}
          />
        );
      })}
    </ul>
  );
}
