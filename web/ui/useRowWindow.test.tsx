// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'preact/test-utils';
import { useState } from 'preact/hooks';
import { RowHeights } from './rowHeights';
import { mount, unmountAll } from './testing';
import { useRowWindow } from './useRowWindow';
import { rowStyle } from './useWindowedList';

afterEach(async () => {
  vi.restoreAllMocks();
  await unmountAll();
  window.scrollTo({ top: 0 });
});

let setCount: (count: number) => void = () => undefined;

function Rows({ initial }: { initial: number }) {
  const [count, set] = useState(initial);
  setCount = set;
  const list = useRowWindow<HTMLUListElement>({ count, rowHeight: 40 });
  return (
    <ul
      ref={list.listRef}
      style={`position:relative;height:${list.totalSize}px`}
      onKeyDown={list.onKeyDown}
      onFocusIn={list.onFocusIn}
    >
      {list.drawn.map(({ index, offset }) => (
        <li
          key={index}
          data-index={index}
          style={rowStyle(offset, 0, 1, 0)}
          aria-setsize={count}
          aria-posinset={index + 1}
        >
          <button type="button" tabIndex={index === list.active ? 0 : -1}>
            Row {index + 1}
          </button>
        </li>
      ))}
    </ul>
  );
}

const focusedRow = () => document.activeElement?.closest('li')?.getAttribute('aria-posinset');
const drawnRows = (root: Element) =>
  [...root.querySelectorAll('li')].map((row) => Number(row.getAttribute('aria-posinset')));

async function press(key: string) {
  await act(() => {
    document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
  });
}

describe('useRowWindow', () => {
  it('draws a bounded number of a hundred thousand rows and the keys reach every end', async () => {
    const root = await mount(<Rows initial={100_000} />);
    expect(drawnRows(root).length).toBeGreaterThan(0);
    expect(drawnRows(root).length).toBeLessThan(100);
    expect(root.querySelector('ul')!.style.height).toBe('4000000px');
    expect(root.querySelectorAll('button[tabindex="0"]')).toHaveLength(1);

    await act(() => root.querySelector('button')!.focus());
    expect(focusedRow()).toBe('1');
    const steps: [string, string][] = [
      ['ArrowDown', '2'],
      ['End', '100000'],
      ['ArrowUp', '99999'],
      ['ArrowDown', '100000'],
      ['ArrowDown', '100000'],
      ['Home', '1'],
      ['ArrowUp', '1'],
    ];
    for (const [key, row] of steps) {
      await press(key);
      expect([key, focusedRow()]).toEqual([key, row]);
      expect(drawnRows(root).length).toBeLessThan(100);
    }
  });

  it('draws the rows scrolled to, keeps the active row drawn, and follows a new count', async () => {
    // The list at the top of the page, which happy-dom does not lay out.
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(
      () => new DOMRect(0, -window.scrollY, 0, 0),
    );
    const root = await mount(<Rows initial={100_000} />);
    await act(() => root.querySelector('button')!.focus());
    await act(() => {
      window.scrollTo({ top: 40 * 50_000 });
      window.dispatchEvent(new Event('scroll'));
    });
    const rows = drawnRows(root);
    // The active first row, then those around the 50,001st.
    expect(rows[0]).toBe(1);
    expect(rows).toContain(50_001);
    expect(rows.every((row, at) => at === 0 || row > 49_000)).toBe(true);

    await act(() => setCount(12));
    expect(root.querySelector('ul')!.style.height).toBe('480px');
    expect(drawnRows(root).every((row) => row <= 12)).toBe(true);
  });
});

describe('RowHeights', () => {
  it('places rows by the usual height and the heights measured otherwise', () => {
    const heights = new RowHeights(40);
    const steps: [place: number, height: number, changed: boolean][] = [
      [3, 60, true],
      [3, 60, false],
      [1, 40, false],
      [7, 30, true],
    ];
    for (const [place, height, changed] of steps) expect(heights.set(place, height)).toBe(changed);
    const starts = [0, 1, 3, 4, 7, 8, 10].map((place) => heights.startOf(place));
    expect(starts).toEqual([0, 40, 120, 180, 300, 330, 410]);
    expect([0, 39, 40, 150, 179, 180, 329, 330, 9999].map((y) => heights.placeAt(y, 10))).toEqual([
      0, 0, 1, 3, 3, 4, 7, 8, 9,
    ]);
    expect(heights.heightOf(3)).toBe(60);
    // A row measured at the usual height again is forgotten.
    expect(heights.set(3, 40)).toBe(true);
    expect(heights.startOf(8)).toBe(310);
  });
});
