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

export type { VirtualItem };

export interface WindowedListOptions {
  count: number;
  /** A row's usual height in pixels; drawn rows are measured. */
  rowHeight: number;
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
  /** The rows to draw (with the active one always among them). */
  rows: VirtualItem[];
  totalSize: number;
  columns: number;
  /** The row that Tab reaches; arrow keys move it. */
  active: number;
  /** A row's top within the list element. */
  offsetOf: (row: VirtualItem) => number;
  /** The ref of every drawn row, which carries `data-index`. */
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

/** The position of a drawn row: absolute within the list element, in its column. */
export function rowStyle(offset: number, lane: number, columns: number, gap: number) {
  if (columns <= 1)
    return `position:absolute;top:0;left:0;width:100%;transform:translateY(${offset}px)`;
  const width = `(100% - ${(columns - 1) * gap}px) / ${columns}`;
  return `position:absolute;top:0;left:calc(${lane} * (${width} + ${gap}px));width:calc(${width});transform:translateY(${offset}px)`;
}

const indexOf = (target: EventTarget | null): number | null => {
  const row = (target as Element | null)?.closest?.('[data-index]');
  return row ? Number(row.getAttribute('data-index')) : null;
};

/**
 * A long list that draws only the rows on screen (and a few beyond), over
 * @tanstack/virtual-core. Rows are positioned absolutely in the list element
 * (see `rowStyle`), carry `data-index` and `measure` as their ref, and give the
 * row that is `active` tabindex 0 and every other -1.
 */
export function useWindowedList<
  L extends HTMLElement = HTMLElement,
  S extends HTMLElement = HTMLElement,
>(options: WindowedListOptions): WindowedList<L, S> {
  const { count, rowHeight, overscan = 6, gap = 0, scroller = 'window' } = options;
  const listRef = useRef<L | null>(null);
  const scrollRef = useRef<S | null>(null);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [active, setActiveState] = useState(0);
  const [width, setWidth] = useState(0);
  const [margin, setMargin] = useState(0);
  const focusWanted = useRef<number | null>(null);

  const columns = options.minColumnWidth
    ? Math.max(1, Math.floor((width + gap) / (options.minColumnWidth + gap)))
    : 1;
  const kept = Math.min(active, count - 1);
  const rangeExtractor = useMemo(
    () => (range: Range) => {
      const drawn = defaultRangeExtractor(range);
      if (kept < 0 || drawn.includes(kept)) return drawn;
      return [...drawn, kept].sort((a, b) => a - b);
    },
    [kept],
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
    count,
    overscan,
    gap,
    lanes: columns,
    scrollMargin: margin,
    rangeExtractor,
    estimateSize: () => rowHeight,
    ...(options.getKey ? { getItemKey: options.getKey } : {}),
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
    // Where the rows start within what scrolls; content above them may have changed.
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
    const wanted = focusWanted.current;
    if (wanted !== null) {
      const row = listRef.current?.querySelector<HTMLElement>(`[data-index="${wanted}"]`);
      const target = row?.querySelector<HTMLElement>('[tabindex="0"]') ?? row;
      if (target) {
        focusWanted.current = null;
        target.focus({ preventScroll: true });
      }
    }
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

  const setActive = useCallback((index: number) => setActiveState(index), []);
  const scrollToRow = useCallback(
    (index: number) => {
      if (index >= 0 && index < virtualizer.options.count)
        virtualizer.scrollToIndex(index, { align: 'auto' });
    },
    [virtualizer],
  );
  const focusRow = useCallback(
    (index: number) => {
      focusWanted.current = index;
      setActiveState(index);
      scrollToRow(index);
      redraw(0);
    },
    [scrollToRow],
  );
  const columnsNow = useRef(columns);
  columnsNow.current = columns;
  const onKeyDown = useCallback(
    (event: JSX.TargetedKeyboardEvent<HTMLElement>) => {
      if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      const from = indexOf(event.target);
      if (from === null) return;
      const next = rowAfterKey(event.key, from, virtualizer.options.count, columnsNow.current);
      if (next === null) return;
      event.preventDefault();
      focusRow(next);
    },
    [virtualizer, focusRow],
  );
  const onFocusIn = useCallback((event: JSX.TargetedFocusEvent<HTMLElement>) => {
    const index = indexOf(event.target);
    if (index !== null) setActiveState(index);
  }, []);
  const offsetOf = useCallback((row: VirtualItem) => row.start - margin, [margin]);

  return {
    listRef,
    scrollRef,
    rows: virtualizer.getVirtualItems(),
    totalSize: virtualizer.getTotalSize(),
    columns,
    active: kept,
    offsetOf,
    measure: virtualizer.measureElement,
    setActive,
    focusRow,
    scrollToRow,
    onKeyDown,
    onFocusIn,
  };
}
