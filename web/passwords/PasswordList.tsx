import { Button } from '../ui/Button';
import { itemsMime } from '../vault/navigation/dropRules';
import { useApp, type AppContextValue } from '../pageKit/AppContext';
import { memo } from '../ui/memo';
import { useStableActions } from '../ui/useStableActions';
import { useRowWindow } from '../ui/useRowWindow';
import { entryPlace, rowStyle } from '../ui/useWindowedList';
import { badgesOf, itemHealth } from './healthHints';
import type { ListedRows, PasswordRow } from './passwords';
import { rowSubtitle, unreadableNotice } from './screenRules';
import type { PasswordsScreenModel } from './usePasswordsScreen';

/** The listed rows, or what to do to see some. */
export function PasswordList({ model }: { model: PasswordsScreenModel }) {
  const view = model.view!;
  const { filters, rows, picked } = model;
  const inList = model.openListId !== null;
  const emptyText = (): string => {
    if (filters.query.trim() !== '' || filters.favourites) return 'Nothing matches.';
    if (view.lists.length === 0) return 'Nothing matches.';
    return inList
      ? 'No passwords here yet. Use “Add password”.'
      : 'No passwords yet. Use “Add password”.';
  };
  return (
    <div class="passwords-list-body">
      {view.unreadable > 0 && <p class="notice">{unreadableNotice(view.unreadable)}</p>}
      {picked.size > 0 && (
        <p class="passwords-picked" role="status">
          {picked.size} selected. Drag them onto a folder above to move them.{' '}
          <Button type="button" variant="link" onClick={model.clearPicked}>
            Clear
          </Button>
        </p>
      )}
      {!view.inUse ? (
        <p class="empty-state">Search above, or open All or a list.</p>
      ) : rows.length === 0 ? (
        <p class="empty-state">{emptyText()}</p>
      ) : (
        <PasswordRows model={model} rows={rows} inList={inList} />
      )}
    </div>
  );
}

/** A row's usual height: a title and a subtitle. Rows are measured once drawn. */
const ROW_HEIGHT = 47;

/** The rows, of which only those on screen are drawn; arrow keys, Home and End move between them. */
function PasswordRows({
  model,
  rows,
  inList,
}: {
  model: PasswordsScreenModel;
  rows: ListedRows;
  inList: boolean;
}) {
  const app = useApp();
  // Rows are all of one height, so measured heights are kept by place: the
  // rows a keystroke brings take the heights already measured there, and a
  // new number of rows costs nothing but the rows drawn.
  const list = useRowWindow<HTMLUListElement>({ count: rows.length, rowHeight: ROW_HEIGHT });
  const actions = useStableActions({ clickRow: model.clickRow, dragIds: model.dragIds });
  const shownId = model.selected?.id;
  return (
    <ul
      ref={list.listRef}
      class="item-rows"
      aria-label="Passwords"
      style={`height:${list.totalSize}px`}
      onKeyDown={list.onKeyDown}
      onFocusIn={list.onFocusIn}
    >
      {list.drawn.map(({ index, offset }) => {
        const row = rows.at(index);
        return (
          <Row
            key={row.id}
            row={row}
            index={index}
            count={rows.length}
            style={rowStyle(offset, 0, 1, 0)}
            health={app.health}
            actions={actions}
            inList={inList}
            shown={shownId === row.id}
            picked={model.picked.has(row.id)}
          />
        );
      })}
    </ul>
  );
}

interface RowProps {
  row: PasswordRow;
  /** Where the row stands among all the listed ones, and how it is placed. */
  index: number;
  count: number;
  style: string;
  health: AppContextValue['health'];
  actions: Pick<PasswordsScreenModel, 'clickRow' | 'dragIds'>;
  inList: boolean;
  shown: boolean;
  picked: boolean;
}

const Row = memo(function Row({
  row,
  index,
  count,
  style,
  health,
  actions,
  inList,
  shown,
  picked,
}: RowProps) {
  const value = row.value;
  const favourite = 'favourite' in value && value.favourite;
  const badges = badgesOf(itemHealth(health, row.id));
  const title = value.title || '(untitled)';
  const classes = ['item-row', shown && 'item-row-selected', picked && 'item-row-picked']
    .filter(Boolean)
    .join(' ');
  return (
    <li {...entryPlace(index, index, count, style)} class={classes} data-id={row.id}>
      <button
        type="button"
        class="item-row-button"
        // Every row stays a stop of Tab, as the arrow keys move between them too.
        tabIndex={0}
        aria-current={shown ? 'true' : undefined}
        aria-pressed={picked}
        draggable
        onClick={(event) =>
          actions.clickRow(row.id, {
            ctrl: event.ctrlKey || event.metaKey,
            shift: event.shiftKey,
          })
        }
        onDragStart={(event) => {
          event.dataTransfer?.setData(itemsMime, JSON.stringify(actions.dragIds(row.id)));
          if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move';
        }}
      >
        <span class="item-row-text">
          <span class="item-row-title" title={title}>
            {favourite && <span aria-label="Favourite">★ </span>}
            {title}
            {badges.map((badge) => (
              <span
                key={badge}
                class={`health-badge health-badge-${badge === 'No 2FA' ? 'twofa' : badge.toLowerCase()}`}
              >
                {badge}
              </span>
            ))}
          </span>
          <span class="item-row-subtitle">
            {rowSubtitle(value.fields.username ?? '', row.place, inList)}
          </span>
        </span>
      </button>
    </li>
  );
});
