import type { JSX } from 'preact';
import {
  useCallback,
  useLayoutEffect,
  useReducer,
  useRef,
  useState,
  type MutableRef,
} from 'preact/hooks';
import { RowHeights } from './rowHeights';
import { useRowFocus } from './rowFocus';

export interface RowWindowOptions {
  count: number;
  /** A row's usual height in pixels; drawn rows are measured, and their heights kept by place. */
  rowHeight: number;
  /** Rows drawn beyond each edge of the window. */
  overscan?: number;
}

/** A drawn row: its place among all the rows and its top within the list element. */
export interface DrawnRow {
  index: number;
  offset: number;
}

export interface RowWindow<L extends HTMLElement> {
  /** The element that holds the rows; it takes the height of all of them. */
  listRef: MutableRef<L | null>;
  /** The rows to draw, in order (with the active one always among them). */
  drawn: DrawnRow[];
  totalSize: number;
  /** The row that Tab reaches; arrow keys move it. */
  active: number;
  setActive: (index: number) => void;
  /** Makes a row active, scrolls it into view and focuses it once drawn. */
  focusRow: (index: number) => void;
  scrollToRow: (index: number) => void;
  /** For the list element: arrow keys, Home and End move between rows. */
  onKeyDown: (event: JSX.TargetedKeyboardEvent<HTMLElement>) => void;
  /** For the list element: the row that takes focus becomes the active one. */
  onFocusIn: (event: JSX.TargetedFocusEvent<HTMLElement>) => void;
}

/**
 * A long list of rows in the page's scroll that draws only the rows in the
 * window (and a few beyond). Its cost does not grow with the number of rows:
 * rows have a usual height and the drawn ones are measured, the heights kept
 * by place, so a new count (a keystroke of a search) rebuilds nothing. Rows
 * are positioned absolutely in the list element (`rowStyle`), carry
 * `data-index`, and the `active` one is the list's stop of Tab.
 */
export function useRowWindow<L extends HTMLElement = HTMLElement>({
  count,
  rowHeight,
  overscan = 6,
}: RowWindowOptions): RowWindow<L> {
  const listRef = useRef<L | null>(null);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [active, setActiveState] = useState(0);
  const heights = useRef(new RowHeights(rowHeight)).current;
  /** Where the list starts in the page. */
  const margin = useRef(0);
  // The window's scroll and height as last read (outside drawing, where
  // reading them would lay the page out before its time).
  const windowAt = useRef({ top: window.scrollY, height: window.innerHeight });
  /** The number of rows and the first and last drawn around the window. */
  const shape = useRef({ count, from: 0, to: -1 });

  /** The first and last rows in the window. */
  const seen = (rows: number) => {
    const top = windowAt.current.top - margin.current;
    return [
      heights.placeAt(Math.max(top, 0), rows),
      heights.placeAt(top + windowAt.current.height, rows),
    ] as const;
  };
  const readWindow = () => {
    windowAt.current = { top: window.scrollY, height: window.innerHeight };
  };
  const [first, last] = count > 0 ? seen(count) : [0, -1];
  const from = Math.max(first - overscan, 0);
  const to = Math.min(last + overscan, count - 1);
  shape.current = { count, from, to };
  /** Whether the rows drawn still cover the window. */
  const covered = () => {
    const { count: rows, from: drawnFrom, to: drawnTo } = shape.current;
    if (rows === 0) return true;
    const [now, nowLast] = seen(rows);
    return now >= drawnFrom && nowLast <= drawnTo;
  };

  useLayoutEffect(() => {
    // Scrolling draws again only when rows not drawn come into the window.
    const moved = () => {
      readWindow();
      if (!covered()) redraw(0);
    };
    // A new width may wrap rows differently: they are measured again.
    const resized = () => {
      readWindow();
      redraw(0);
    };
    window.addEventListener('scroll', moved, { passive: true });
    window.addEventListener('resize', resized);
    return () => {
      window.removeEventListener('scroll', moved);
      window.removeEventListener('resize', resized);
    };
  }, []);

  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    // Content above the list may have changed its place, and the window scrolled.
    margin.current = Math.round(list.getBoundingClientRect().top + window.scrollY);
    readWindow();
    let changed = !covered();
    for (const row of list.children) {
      const place = row.getAttribute('data-index');
      // A row not laid out yet measures 0: it keeps its estimate.
      const height = row.getBoundingClientRect().height;
      if (place !== null && height > 0 && heights.set(Number(place), height)) changed = true;
    }
    focusDrawn(list);
    if (changed) redraw(0);
  });

  const setActive = useCallback((index: number) => setActiveState(index), []);
  const scrollToRow = useCallback((index: number) => {
    if (index < 0 || index >= shape.current.count) return;
    const top = margin.current + heights.startOf(index);
    const bottom = top + heights.heightOf(index);
    if (top < window.scrollY) window.scrollTo({ top });
    else if (bottom > window.scrollY + window.innerHeight)
      window.scrollTo({ top: bottom - window.innerHeight });
    readWindow();
  }, []);
  const { focusRow, onKeyDown, onFocusIn, focusDrawn } = useRowFocus(
    shape,
    setActive,
    scrollToRow,
    redraw,
  );

  const drawn: DrawnRow[] = [];
  const kept = Math.min(active, count - 1);
  if (kept >= 0 && kept < from) drawn.push({ index: kept, offset: heights.startOf(kept) });
  for (let index = from; index <= to; index++)
    drawn.push({ index, offset: heights.startOf(index) });
  if (kept > to) drawn.push({ index: kept, offset: heights.startOf(kept) });

  return {
    listRef,
    drawn,
    totalSize: count > 0 ? heights.startOf(count) : 0,
    active,
    setActive,
    focusRow,
    scrollToRow,
    onKeyDown,
    onFocusIn,
  };
}
