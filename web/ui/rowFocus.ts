import type { JSX } from 'preact';
import { useCallback, useRef, type MutableRef } from 'preact/hooks';

/** Where a key moves from `index` in a list of `count` rows laid out in `columns`; null: it does not. */
export function rowAfterKey(key: string, index: number, count: number, columns = 1) {
  if (count === 0) return null;
  const at = Math.min(Math.max(index, 0), count - 1);
  const next = (() => {
    switch (key) {
      case 'ArrowDown':
        return at + columns;
      case 'ArrowUp':
        return at - columns;
      case 'ArrowRight':
        return columns > 1 ? at + 1 : null;
      case 'ArrowLeft':
        return columns > 1 ? at - 1 : null;
      case 'Home':
        return 0;
      case 'End':
        return count - 1;
      default:
        return null;
    }
  })();
  return next === null ? null : Math.min(Math.max(next, 0), count - 1);
}

/** The place of the drawn entry holding `target`, from its `data-index`. */
export const drawnIndexOf = (target: EventTarget | null): number | null => {
  const row = (target as Element | null)?.closest?.('[data-index]');
  return row ? Number(row.getAttribute('data-index')) : null;
};

export interface RowFocus {
  /** The entry to focus once it is drawn; null when none waits. */
  wanted: MutableRef<number | null>;
  /** Makes an entry active, scrolls it into view and focuses it once drawn. */
  focusRow: (index: number) => void;
  /** For the list element: arrow keys, Home and End move between entries. */
  onKeyDown: (event: JSX.TargetedKeyboardEvent<HTMLElement>) => void;
  /** For the list element: the entry that takes focus becomes the active one. */
  onFocusIn: (event: JSX.TargetedFocusEvent<HTMLElement>) => void;
  /** After drawing: focuses the entry waiting for it, if it is drawn now. */
  focusDrawn: (list: HTMLElement | null) => void;
}

/**
 * The keyboard and focus of a windowed list, whatever draws it: `shape` holds
 * the current count of entries and the columns they are laid out in.
 */
export function useRowFocus(
  shape: MutableRef<{ count: number; columns?: number }>,
  setActive: (index: number) => void,
  scrollToRow: (index: number) => void,
  redraw: (value: number) => void,
): RowFocus {
  const wanted = useRef<number | null>(null);
  const focusRow = useCallback(
    (index: number) => {
      wanted.current = index;
      setActive(index);
      scrollToRow(index);
      redraw(0);
    },
    [setActive, scrollToRow, redraw],
  );
  const onKeyDown = useCallback(
    (event: JSX.TargetedKeyboardEvent<HTMLElement>) => {
      if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      const from = drawnIndexOf(event.target);
      if (from === null) return;
      const { count, columns } = shape.current;
      const next = rowAfterKey(event.key, from, count, columns);
      if (next === null) return;
      event.preventDefault();
      focusRow(next);
    },
    [focusRow],
  );
  const onFocusIn = useCallback(
    (event: JSX.TargetedFocusEvent<HTMLElement>) => {
      const index = drawnIndexOf(event.target);
      if (index !== null) setActive(index);
    },
    [setActive],
  );
  const focusDrawn = useCallback((list: HTMLElement | null) => {
    const index = wanted.current;
    if (index === null) return;
    const entry = list?.querySelector<HTMLElement>(`[data-index="${index}"]`);
    const target = entry?.querySelector<HTMLElement>('[tabindex="0"]') ?? entry;
    if (!target) return;
    wanted.current = null;
    target.focus({ preventScroll: true });
  }, []);
  return { wanted, focusRow, onKeyDown, onFocusIn, focusDrawn };
}
