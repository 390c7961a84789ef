import { useEffect, useRef, useState } from 'preact/hooks';

export const minColumn = 120;
export const maxColumn = 720;
const narrow = '(max-width: 900px)';

export const clampColumn = (px: number): number =>
  Math.min(maxColumn, Math.max(minColumn, Math.round(px)));

/** A stored array counts only when it has as many finite numbers as the defaults. */
export function readWidths(storageKey: string, defaults: readonly number[]): number[] {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(storageKey) ?? 'null');
    if (
      Array.isArray(stored) &&
      stored.length === defaults.length &&
      stored.every((w) => typeof w === 'number' && Number.isFinite(w))
    )
      return stored as number[];
  } catch {
    // unreadable: the defaults
  }
  return [...defaults];
}

export const gridColumns = (widths: readonly number[]): string =>
  [...widths.map((w) => `${w}px`), 'minmax(0, 1fr)'].join(' ');

export interface ColumnWidths {
  w: number[];
  set: (index: number, px: number) => void;
  save: () => void;
  now: () => number[];
}

/** Widths of the first columns of ".shell-body", stored under `storageKey`. */
export function useColumnWidths(storageKey: string, defaults: readonly number[]): ColumnWidths {
  const [w, setW] = useState(() => readWidths(storageKey, defaults));
  const latest = useRef(w);
  latest.current = w;

  useEffect(() => {
    const body = document.querySelector<HTMLElement>('.shell-body');
    if (!body) return;
    const query = typeof window.matchMedia === 'function' ? window.matchMedia(narrow) : null;
    const apply = () => {
      body.style.gridTemplateColumns = query?.matches ? '' : gridColumns(latest.current);
    };
    apply();
    query?.addEventListener('change', apply);
    return () => {
      query?.removeEventListener('change', apply);
      body.style.gridTemplateColumns = '';
    };
  }, [w]);

  const set = (index: number, px: number) => {
    const next = [...latest.current];
    next[index] = clampColumn(px);
    latest.current = next;
    setW(next);
  };
  const save = () => {
    try {
      localStorage.setItem(storageKey, JSON.stringify(latest.current));
    } catch {
      // the widths hold for this page only
    }
  };
  return { w, set, save, now: () => latest.current };
}

/** The focusable separator after column `i`: drag it, or use the arrow keys. */
export function ColumnResizer({ cols, i }: { cols: ColumnWidths; i: number }) {
  const start = useRef<{ x: number; width: number } | null>(null);
  return (
    <div
      class="column-resizer"
      role="separator"
      aria-orientation="vertical"
      aria-label={`Resize column ${i + 1}`}
      aria-valuenow={cols.w[i]}
      aria-valuemin={minColumn}
      aria-valuemax={maxColumn}
      tabIndex={0}
      onPointerDown={(event: PointerEvent) => {
        (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
        start.current = { x: event.clientX, width: cols.now()[i] ?? minColumn };
        event.preventDefault();
      }}
      onPointerMove={(event: PointerEvent) => {
        if (start.current) cols.set(i, start.current.width + event.clientX - start.current.x);
      }}
      onPointerUp={() => {
        if (!start.current) return;
        start.current = null;
        cols.save();
      }}
      onPointerCancel={() => {
        start.current = null;
      }}
      onKeyDown={(event: KeyboardEvent) => {
        const step = event.key === 'ArrowRight' ? 20 : event.key === 'ArrowLeft' ? -20 : 0;
        if (!step) return;
        event.preventDefault();
        cols.set(i, (cols.now()[i] ?? minColumn) + step);
        cols.save();
      }}
    />
  );
}
