import {
  defaultRangeExtractor,
  elementScroll,
  measureElement,
  observeElementOffset,
  observeElementRect,
  observeWindowOffset,
  observeWindowRect,
  Virtualizer,
  windowScroll,
  type Key,
  type Range,
  type VirtualItem,
} from '@tanstack/virtual-core';
import type { JSX } from 'preact';
import {
  useCallback,
  useLayoutEffect,
  useMemo,
  useReducer,
  useRef,
  useState,
  type MutableRef,
} from 'preact/hooks';
import { useRowFocus } from './rowFocus';

export { rowAfterKey } from './rowFocus';

export type { VirtualItem };

/** A drawn entry: its index in the list, its line of the screen, its column and its top. */
export interface DrawnEntry {
  index: number;
  key: Key;
  /** The line (row of tiles, or row) it is on; lines are measured by their first entry. */
  line: number;
  column: number;
  /** Its top within the list element. */
  offset: number;
}

export interface WindowedListOptions {
  count: number;
  /** A row's usual height in pixels; drawn rows are measured. */
  rowHeight: number;
  /** An entry's key, which keeps its measured height; a function that changes only with the entries. */
  getKey?: (index: number) => Key;
  /** Rows drawn beyond each edge of the screen. */
  overscan?: number;
  /** Tiles instead of rows: as many columns of at least this width as fit. */
  minColumnWidth?: number;
  /** Space between tiles, in pixels. */
  gap?: number;
  /** What scrolls: the page (the default), or the element given `scrollRef`. */
  scroller?: 'window' | 'element';
}

export interface WindowedList<L extends HTMLElement, S extends HTMLElement> {
  /** The element that holds the rows; it takes the height of all of them. */
  listRef: MutableRef<L | null>;
  /** The scrolling element, when `scroller` is 'element'. */
  scrollRef: MutableRef<S | null>;
  /** The entries to draw (with the active one always among them). */
  drawn: DrawnEntry[];
  /** The lines to draw: with one column, the rows themselves. */
  rows: VirtualItem[];
  /** A line's top within the list element. */
  offsetOf: (row: VirtualItem) => number;
  totalSize: number;
  columns: number;
  /** The entry that Tab reaches; arrow keys move it. */
  active: number;
  /**
   * The ref of the first entry of each line, which carries `data-line` (with
   * one column, every row, whose `data-index` is enough).
   */
  measure: (node: Element | null) => void;
  setActive: (index: number) => void;
  /** Makes a row active, scrolls it into view and focuses it once drawn. */
  focusRow: (index: number) => void;
  scrollToRow: (index: number) => void;
  /** For the list element: arrow keys, Home and End move between rows. */
  onKeyDown: (event: JSX.TargetedKeyboardEvent<HTMLElement>) => void;
  /** For the list element: the row that takes focus becomes the active one. */
  onFocusIn: (event: JSX.TargetedFocusEvent<HTMLElement>) => void;
}

/** The position of a drawn entry: absolute within the list element, in its column. */
export function rowStyle(offset: number, column: number, columns: number, gap: number) {
  if (columns <= 1) return `position:absolute;top:${offset}px;left:0;width:100%`;
  const width = `(100% - ${(columns - 1) * gap}px) / ${columns}`;
  return `position:absolute;top:${offset}px;left:calc(${column} * (${width} + ${gap}px));width:calc(${width})`;
}

/**
 * What a drawn entry carries: where it is among all the entries (for the keys
 * and for screen readers), its line, and its position.
 */
export function entryPlace(index: number, line: number, count: number, style: string) {
  return {
    'data-index': index,
    'data-line': line,
    'aria-setsize': count,
    'aria-posinset': index + 1,
    style,
  };
}

const lineKey = (line: number) => line;

/**
 * A long list that draws only the entries on screen (and a few beyond), over
 * @tanstack/virtual-core: rows, or tiles in as many columns as fit. Entries are
 * positioned absolutely in the list element (see `rowStyle`), carry
 * `data-index` and `data-line`, the first of each line has `measure` as its ref,
 * and the `active` entry has tabindex 0 and every other -1.
 */
export function useWindowedList<
  L extends HTMLElement = HTMLElement,
  S extends HTMLElement = HTMLElement,
>(options: WindowedListOptions): WindowedList<L, S> {
  const { count, rowHeight, overscan = 6, gap = 0, scroller = 'window', getKey } = options;
  const listRef = useRef<L | null>(null);
  const scrollRef = useRef<S | null>(null);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [active, setActiveState] = useState(0);
  const [width, setWidth] = useState(0);
  const [margin, setMargin] = useState(0);

  const columns = options.minColumnWidth
    ? Math.max(1, Math.floor((width + gap) / (options.minColumnWidth + gap)))
    : 1;
  const lines = Math.ceil(count / columns);
  const kept = Math.min(active, count - 1);
  const keptLine = kept < 0 ? -1 : Math.floor(kept / columns);
  const rangeExtractor = useMemo(
    () => (range: Range) => {
      const drawn = defaultRangeExtractor(range);
      if (keptLine < 0 || drawn.includes(keptLine)) return drawn;
      return [...drawn, keptLine].sort((a, b) => a - b);
    },
    [keptLine],
  );

  const virtualizer = useMemo(
    () =>
      new Virtualizer<Window | HTMLElement, Element>({
        count: 0,
        estimateSize: () => rowHeight,
        getScrollElement: () => null,
        scrollToFn: windowScroll as never,
        observeElementRect: observeWindowRect as never,
        observeElementOffset: observeWindowOffset as never,
      }),
    [],
  );
  const onPage = scroller === 'window';
  virtualizer.setOptions({
    ...virtualizer.options,
    count: lines,
    overscan,
    gap,
    scrollMargin: margin,
    rangeExtractor,
    indexAttribute: columns > 1 ? 'data-line' : 'data-index',
    estimateSize: () => rowHeight,
    getItemKey: getKey && columns === 1 ? getKey : lineKey,
    getScrollElement: () => (onPage ? window : scrollRef.current),
    scrollToFn: (onPage ? windowScroll : elementScroll) as never,
    observeElementRect: (onPage ? observeWindowRect : observeElementRect) as never,
    observeElementOffset: (onPage ? observeWindowOffset : observeElementOffset) as never,
    ...(onPage && typeof window !== 'undefined'
      ? { initialRect: { width: window.innerWidth, height: window.innerHeight } }
      : {}),
    // An element not laid out yet measures 0: it keeps its estimate.
    measureElement: (element, entry, instance) => {
      const size = measureElement(element, entry, instance);
      return size > 0 ? size : rowHeight;
    },
    onChange: () => redraw(0),
  });

  useLayoutEffect(() => virtualizer._didMount(), [virtualizer]);
  useLayoutEffect(() => {
    virtualizer._willUpdate();
    // Where the entries start within what scrolls; content above them may have changed.
    const list = listRef.current;
    if (list) {
      const top = list.getBoundingClientRect().top;
      const scrolling = scrollRef.current;
      const next = Math.round(
        onPage
          ? top + window.scrollY
          : scrolling
            ? top - scrolling.getBoundingClientRect().top + scrolling.scrollTop
            : 0,
      );
      if (next !== margin) setMargin(next);
    }
    focusDrawn(listRef.current);
  });
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!options.minColumnWidth || !list) return;
    setWidth(list.clientWidth);
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setWidth(list.clientWidth));
    observer.observe(list);
    return () => observer.disconnect();
  }, [options.minColumnWidth]);

  const shape = useRef({ count, columns });
  shape.current = { count, columns };
  const setActive = useCallback((index: number) => setActiveState(index), []);
  const scrollToRow = useCallback(
    (index: number) => {
      if (index >= 0 && index < shape.current.count)
        virtualizer.scrollToIndex(Math.floor(index / shape.current.columns), { align: 'auto' });
    },
    [virtualizer],
  );
  const { focusRow, onKeyDown, onFocusIn, focusDrawn } = useRowFocus(
    shape,
    setActive,
    scrollToRow,
    redraw,
  );

  const offsetOf = useCallback((row: VirtualItem) => row.start - margin, [margin]);
  const rows = virtualizer.getVirtualItems();
  const drawn: DrawnEntry[] = [];
  for (const line of rows) {
    const first = line.index * columns;
    for (let index = first; index < Math.min(first + columns, count); index++)
      drawn.push({
        index,
        key: getKey ? getKey(index) : index,
        line: line.index,
        column: index - first,
        offset: line.start - margin,
      });
  }

  return {
    listRef,
    scrollRef,
    drawn,
    rows,
    offsetOf,
    totalSize: virtualizer.getTotalSize(),
    columns,
    active: kept,
    measure: virtualizer.measureElement,
    setActive,
    focusRow,
    scrollToRow,
    onKeyDown,
    onFocusIn,
  };
}
