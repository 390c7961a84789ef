import { Button } from '../ui/Button';
import { itemsMime } from '../vault/navigation/dropRules';
import { useApp } from '../pageKit/AppContext';
import { badgesOf, itemHealth } from './healthHints';
import type { PasswordRow } from './passwords';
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
        <ul class="item-rows" aria-label="Passwords">
          {rows.map((row) => (
            <Row
              key={row.id}
              row={row}
              model={model}
              inList={inList}
              shown={model.selected?.id === row.id}
              picked={picked.has(row.id)}
            />
          ))}
        </ul>
      )}
    </div>
  );
}

function Row({
  row,
  model,
  inList,
  shown,
  picked,
}: {
  row: PasswordRow;
  model: PasswordsScreenModel;
  inList: boolean;
  shown: boolean;
  picked: boolean;
}) {
  const app = useApp();
  const value = row.value;
  const favourite = 'favourite' in value && value.favourite;
  const badges = badgesOf(itemHealth(app.health, row.id));
  const title = value.title || '(untitled)';
  const classes = ['item-row', shown && 'item-row-selected', picked && 'item-row-picked']
    .filter(Boolean)
    .join(' ');
  return (
    <li class={classes} data-id={row.id}>
      <button
        type="button"
        class="item-row-button"
        aria-current={shown ? 'true' : undefined}
        aria-pressed={picked}
        draggable
        onClick={(event) =>
          model.clickRow(row.id, {
            ctrl: event.ctrlKey || event.metaKey,
            shift: event.shiftKey,
          })
        }
        onDragStart={(event) => {
          event.dataTransfer?.setData(itemsMime, JSON.stringify(model.dragIds(row.id)));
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
}
