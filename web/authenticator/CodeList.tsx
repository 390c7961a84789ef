import { useCallback, useState } from 'preact/hooks';
import { periodCode, type ParsedSecret } from '../core/otp';
import { memo } from '../ui/memo';
import { useStableActions } from '../ui/useStableActions';
import { entryPlace, rowStyle, useWindowedList } from '../ui/useWindowedList';
import { itemsMime } from '../vault/navigation/dropRules';
import { spacedCode, type CodeRow, type CodesFolder } from './codesView';
import { useClockValue, type SecondClock } from './secondClock';
import type { AuthenticatorModel } from './useAuthenticator';

export const INVALID_SECRET_SENTENCE = 'The stored secret is not valid.';
/** The last seconds of a code are marked as running low. */
const lowSeconds = 5;

/** The listed codes, or what to do to see some. */
export function CodeList({ model }: { model: AuthenticatorModel }) {
  const data = model.data!;
  const { rows } = model;
  const actions = useStableActions({
    copyCode: model.copyCode,
    toggleFavourite: model.toggleFavourite,
    rename: model.rename,
    moveTo: model.moveTo,
  });
  if (data.rows.length === 0) {
    return <p class="empty-state">No codes yet. Add accounts to see their codes here.</p>;
  }
  if (rows.length === 0) {
    if (model.query.trim()) return <p class="empty-state">No codes match.</p>;
    if (model.filter.kind === 'home') {
      return (
        <p class="empty-state">
          Search above, or open All or a folder to see your codes. Star a code to keep it here.
        </p>
      );
    }
    return <p class="empty-state">Nothing here yet.</p>;
  }
  return <CodeTiles rows={rows} writable={data.writable} actions={actions} clock={model.clock} />;
}

/** A card's usual height; drawn cards are measured. */
const TILE_HEIGHT = 132;
/** A card's least width: as many columns as fit. */
const TILE_WIDTH = 260;
/** The space between cards (the design's third step). */
const TILE_GAP = 12;

/** The codes as cards in columns, of which only those on screen are drawn. */
function CodeTiles({
  rows,
  writable,
  actions,
  clock,
}: {
  rows: readonly CodeRow[];
  writable: readonly CodesFolder[];
  actions: CodeActions;
  clock: SecondClock;
}) {
  const list = useWindowedList<HTMLUListElement>({
    count: rows.length,
    rowHeight: TILE_HEIGHT,
    minColumnWidth: TILE_WIDTH,
    gap: TILE_GAP,
    overscan: 12,
    getKey: useCallback((index: number) => rows[index]!.id, [rows]),
  });
  return (
    <ul
      ref={list.listRef}
      class="codes-list"
      aria-label="Codes"
      style={`height:${list.totalSize}px`}
      onFocusIn={list.onFocusIn}
    >
      {list.drawn.map(({ index, line, column, offset }) => {
        const row = rows[index]!;
        return (
          <CodeLine
            key={row.id}
            row={row}
            index={index}
            line={line}
            count={rows.length}
            style={rowStyle(offset, column, list.columns, TILE_GAP)}
            measure={column === 0 ? list.measure : undefined}
            writable={writable}
            actions={actions}
            clock={clock}
          />
        );
      })}
    </ul>
  );
}

/** What a row may do, the same functions from one render to the next. */
type CodeActions = Pick<AuthenticatorModel, 'copyCode' | 'toggleFavourite' | 'rename' | 'moveTo'>;

interface CodeLineProps {
  row: CodeRow;
  /** Where the card stands among all the listed ones, and how it is placed. */
  index: number;
  /** The line of cards it is on; the first card of each line is measured for it. */
  line: number;
  count: number;
  style: string;
  measure: ((node: Element | null) => void) | undefined;
  writable: readonly CodesFolder[];
  actions: CodeActions;
  clock: SecondClock;
}

const CodeLine = memo(function CodeLine({
  row,
  index,
  line,
  count,
  style,
  measure,
  writable,
  actions,
  clock,
}: CodeLineProps) {
  const [renaming, setRenaming] = useState(false);
  const [choosing, setChoosing] = useState(false);
  const favourite = 'favourite' in row.value && !!row.value.favourite;
  const others = writable.filter((one) => one.folder.id !== row.folderId);
  const canMove = writable.length > 1;
  return (
    <li
      ref={measure}
      {...entryPlace(index, line, count, style)}
      class="code-row"
      draggable
      onDragStart={(event) => {
        event.dataTransfer?.setData(itemsMime, JSON.stringify([row.id]));
        if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move';
      }}
    >
      <div class="code-main">
        {renaming ? (
          <RenameForm row={row} rename={actions.rename} done={() => setRenaming(false)} />
        ) : (
          <div class="code-names">
            <span class="code-name">{row.name}</span>
            {row.account && <span class="code-account">{row.account}</span>}
          </div>
        )}
        {row.parsed ? (
          <CodeValue row={row} secret={row.parsed} clock={clock} copy={actions.copyCode} />
        ) : (
          <p class="code-invalid">{INVALID_SECRET_SENTENCE}</p>
        )}
      </div>
      <div class="code-tools">
        <button
          type="button"
          class="icon-button code-star"
          aria-pressed={favourite}
          aria-label={favourite ? `Unstar ${row.name}` : `Star ${row.name}`}
          onClick={() => void actions.toggleFavourite(row)}
        >
          {favourite ? '★' : '☆'}
        </button>
        {!renaming && (
          <button
            type="button"
            class="button"
            aria-label={`Rename ${row.name}`}
            onClick={() => setRenaming(true)}
          >
            Rename
          </button>
        )}
        {canMove &&
          (choosing ? (
            <MoveChoice
              label={`Move ${row.name} to`}
              choices={others.map((one) => ({ id: one.folder.id, label: one.label }))}
              pick={(id) => {
                setChoosing(false);
                if (id) void actions.moveTo(id, [row.id]);
              }}
            />
          ) : (
            <button
              type="button"
              class="button"
              aria-label={`Move ${row.name} to`}
              onClick={() => setChoosing(true)}
            >
              Move to
            </button>
          ))}
      </div>
    </li>
  );
});

/** The code, made again only when its period turns, and the countdown to the next. */
function CodeValue({
  row,
  secret,
  clock,
  copy,
}: {
  row: CodeRow;
  secret: ParsedSecret;
  clock: SecondClock;
  copy: CodeActions['copyCode'];
}) {
  const counter = useClockValue(clock, (now) => Math.floor(now / 1000 / secret.period));
  const code = periodCode(secret, counter);
  return (
    <div class="code-value">
      <button
        type="button"
        class="code-digits"
        aria-label={`Copy the code for ${row.name}`}
        onClick={() => void copy(row, code)}
      >
        {spacedCode(code)}
      </button>
      <Countdown clock={clock} period={secret.period} />
    </div>
  );
}

/** The ring of the seconds left, the one part of a row that changes every second. */
function Countdown({ clock, period }: { clock: SecondClock; period: number }) {
  const remaining = useClockValue(clock, (now) => period - (Math.floor(now / 1000) % period));
  return <Ring remaining={remaining} period={period} />;
}

/** The share of the period left, as a ring. */
function Ring({ remaining, period }: { remaining: number; period: number }) {
  const radius = 9;
  const length = 2 * Math.PI * radius;
  const share = Math.max(0, Math.min(1, remaining / period));
  const low = remaining <= lowSeconds;
  return (
    <svg
      class={low ? 'code-ring code-ring-low' : 'code-ring'}
      width="24"
      height="24"
      viewBox="0 0 24 24"
      role="img"
      aria-label={`${remaining} seconds left`}
    >
      <title>{`${remaining} seconds left`}</title>
      <circle class="code-ring-track" cx="12" cy="12" r={radius} />
      <circle
        class="code-ring-left"
        cx="12"
        cy="12"
        r={radius}
        stroke-dasharray={`${length * share} ${length}`}
        transform="rotate(-90 12 12)"
      />
    </svg>
  );
}

function RenameForm({
  row,
  rename,
  done,
}: {
  row: CodeRow;
  rename: CodeActions['rename'];
  done: () => void;
}) {
  const [name, setName] = useState(row.name);
  const [id] = useState(() => `code-rename-${Math.random().toString(36).slice(2)}`);
  return (
    <form
      class="code-rename"
      onSubmit={async (event) => {
        event.preventDefault();
        if (await rename(row, name)) done();
      }}
    >
      <label for={id} class="sr-only">
        New name for {row.name}
      </label>
      <input
        id={id}
        maxLength={200}
        value={name}
        onInput={(event) => setName(event.currentTarget.value)}
      />
      <button type="submit" class="button button-primary" disabled={!name.trim()}>
        Save
      </button>
      <button type="button" class="button" onClick={done}>
        Cancel
      </button>
    </form>
  );
}

function MoveChoice({
  label,
  choices,
  pick,
}: {
  label: string;
  choices: { id: string; label: string }[];
  pick: (id: string | null) => void;
}) {
  return (
    <select
      aria-label={label}
      class="code-move"
      value=""
      onChange={(event) => pick(event.currentTarget.value || null)}
      onBlur={() => pick(null)}
    >
      <option value="">Choose a folder</option>
      {choices.map((choice) => (
        <option key={choice.id} value={choice.id}>
          {choice.label}
        </option>
      ))}
    </select>
  );
}
