// The quick-search window: one search field over the desktop core in the main
// window; Enter copies, Alt+Enter opens, Escape hides.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import {
  events,
  windows,
  type ItemDetail,
  type ItemSummary,
  type ListAnswer,
  type QuickAnswer,
  type QuickOpen,
  type QuickStatus,
} from '../messages';
import { createAsker } from './askMain';
import type { QuickBus } from './quickBus';
import { quickErrorText } from './quickErrorText';
import { quickHint, quickKey } from './quickKeys';

export const shownEntries = 8;
export const signInFirst = 'Open Tessalock and sign in first.';
export const lockedText = 'Tessalock is locked. Open Tessalock to unlock it.';
export const nothingToCopy = 'That item has nothing to copy.';

type Field = 'username' | 'password';
type Mode = 'copy' | 'type';

export function Quick({ bus, timeoutMs }: { bus: QuickBus; timeoutMs?: number }) {
  const { askMain, answer } = useMemo(
    () =>
      createAsker(
        (payload) => bus.emitTo(windows.main, events.quickAsk, payload),
        ...(timeoutMs !== undefined ? [timeoutMs] : []),
      ),
    [bus, timeoutMs],
  );
  const [query, setQuery] = useState('');
  const [entries, setEntries] = useState<ItemSummary[]>([]);
  const [selection, setSelection] = useState(0);
  const [problem, setProblem] = useState<string | undefined>();
  const [canType, setCanType] = useState(false);
  const [expanded, setExpanded] = useState<string | undefined>();
  const field = useRef<HTMLInputElement>(null);
  // Only the latest search may change the list or the problem line.
  const latest = useRef(0);

  const hideQuick = () => void bus.hide().catch(() => undefined);

  async function searchItems(text: string): Promise<void> {
    const mine = ++latest.current;
    const current = () => mine === latest.current;
    setProblem(undefined);
    try {
      const status = await askMain<QuickStatus>('status');
      if (!current()) return;
      if (status.state !== 'unlocked') {
        setEntries([]);
        setProblem(status.state === 'locked' ? lockedText : signInFirst);
        return;
      }
      // Only the entries shown travel between the windows.
      const list = await askMain<ListAnswer>('list', { query: text, limit: shownEntries });
      if (!current()) return;
      setEntries(list.items.slice(0, shownEntries));
      setSelection(0);
    } catch (error) {
      if (current()) setProblem(quickErrorText(error));
    }
  }

  async function actOnItem(entry: ItemSummary, wanted: Field, mode: Mode): Promise<void> {
    try {
      const { fields } = await askMain<ItemDetail>('item', { id: entry.id });
      // Another field stands in only when it is not a secret.
      const chosen =
        fields.find((candidate) => candidate.field === wanted) ??
        fields.find((candidate) => candidate.secret !== true);
      if (!chosen) {
        setProblem(nothingToCopy);
        return;
      }
      if (mode === 'copy') {
        await askMain('copy', { id: entry.id, field: chosen.field });
        hideQuick();
      } else {
        await askMain('typeIn', { id: entry.id, field: chosen.field });
      }
    } catch (error) {
      setProblem(quickErrorText(error));
    }
  }

  function openItem(entry: ItemSummary): void {
    bus.emitTo(windows.main, events.openItem, { id: entry.id }).catch(() => undefined);
    hideQuick();
  }

  useEffect(() => {
    void bus.listen<QuickAnswer>(events.quickAnswer, ({ payload }) => answer(payload));
    void bus.listen<QuickOpen>(events.quickOpen, ({ payload }) => {
      setCanType(payload?.canType === true);
      setExpanded(undefined);
      setQuery('');
      void searchItems('');
      field.current?.focus();
    });
    void searchItems('');
    field.current?.focus();
    // The page lives as long as its window; its listeners stay for the whole run.
  }, [bus]);

  function onKeyDown(event: KeyboardEvent): void {
    const { action, suppress } = quickKey(event, {
      selection,
      count: entries.length,
      canType,
    });
    if (suppress) event.preventDefault();
    if (action.kind === 'hide') hideQuick();
    else if (action.kind === 'select') setSelection(action.index);
    else if (action.kind === 'open') openItem(entries[action.index]!);
    else if (action.kind === 'act')
      void actOnItem(entries[action.index]!, action.field, action.mode);
  }

  const shownExpanded = entries.some((entry) => entry.id === expanded) ? expanded : undefined;

  return (
    <main class="quick">
      <label for="quick-search" class="visually-hidden">
        Search Tessalock
      </label>
      <input
        id="quick-search"
        ref={field}
        type="search"
        placeholder="Search Tessalock"
        autocomplete="off"
        spellcheck={false}
        value={query}
        onInput={(event) => {
          const text = event.currentTarget.value;
          setQuery(text);
          void searchItems(text);
        }}
        onKeyDown={onKeyDown}
      />
      {problem !== undefined && (
        <p role="alert" class="problem">
          {problem}
        </p>
      )}
      <ul aria-label="Results" class="results">
        {entries.map((entry, index) => (
          <li key={entry.id}>
            <button
              type="button"
              class={index === selection ? 'entry at' : 'entry'}
              aria-current={index === selection ? 'true' : undefined}
              aria-expanded={shownExpanded === entry.id}
              title={entry.title}
              onClick={() => {
                setSelection(index);
                setExpanded(shownExpanded === entry.id ? undefined : entry.id);
              }}
            >
              <span class="title">{entry.title}</span>
              {entry.username !== '' && <span class="username">{entry.username}</span>}
            </button>
            {shownExpanded === entry.id && (
              <div role="group" aria-label={`${entry.title}: what to do`} class="actions">
                <button type="button" onClick={() => void actOnItem(entry, 'password', 'copy')}>
                  Copy
                </button>
                <button type="button" onClick={() => void actOnItem(entry, 'username', 'copy')}>
                  Copy username
                </button>
                <button type="button" onClick={() => openItem(entry)}>
                  Open
                </button>
              </div>
            )}
          </li>
        ))}
      </ul>
      <p class="hint">{quickHint(canType)}</p>
    </main>
  );
}
