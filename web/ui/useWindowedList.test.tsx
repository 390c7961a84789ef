// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { act } from 'preact/test-utils';
import { mount, unmountAll } from './testing';
import { rowAfterKey, rowStyle, useWindowedList } from './useWindowedList';

afterEach(unmountAll);

function Rows({ count }: { count: number }) {
  const list = useWindowedList<HTMLUListElement>({ count, rowHeight: 40 });
  return (
    <ul
      ref={list.listRef}
      style={`position:relative;height:${list.totalSize}px`}
      onKeyDown={list.onKeyDown}
      onFocusIn={list.onFocusIn}
    >
      {list.drawn.map((entry) => (
        <li
          key={entry.key}
          data-index={entry.index}
          data-line={entry.line}
          ref={entry.column === 0 ? list.measure : undefined}
          style={rowStyle(entry.offset, entry.column, list.columns, 0)}
          aria-setsize={count}
          aria-posinset={entry.index + 1}
        >
          <button type="button" tabIndex={entry.index === list.active ? 0 : -1}>
            Row {entry.index + 1}
          </button>
        </li>
      ))}
    </ul>
  );
}

const focusedRow = () => document.activeElement?.closest('li')?.getAttribute('aria-posinset');

async function press(key: string) {
  await act(() => {
    document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
  });
}

describe('useWindowedList', () => {
  it('draws a bounded number of a hundred thousand rows and the keys reach every end', async () => {
    const root = await mount(<Rows count={100_000} />);
    const drawn = root.querySelectorAll('li').length;
    expect(drawn).toBeGreaterThan(0);
    expect(drawn).toBeLessThan(100);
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
      expect(root.querySelectorAll('li').length).toBeLessThan(100);
    }
  });
});

describe('rowAfterKey', () => {
  it.each([
    ['ArrowDown', 0, 10, 1, 1],
    ['ArrowDown', 9, 10, 1, 9],
    ['ArrowUp', 0, 10, 1, 0],
    ['Home', 7, 10, 1, 0],
    ['End', 2, 10, 1, 9],
    ['ArrowRight', 2, 10, 1, null],
    ['ArrowRight', 2, 10, 4, 3],
    ['ArrowLeft', 0, 10, 4, 0],
    ['ArrowDown', 2, 10, 4, 6],
    ['ArrowDown', 7, 10, 4, 9],
    ['ArrowUp', 6, 10, 4, 2],
    ['Enter', 2, 10, 1, null],
    ['End', 0, 0, 1, null],
  ])('%s from %i of %i in %i columns gives %s', (key, from, count, columns, expected) => {
    expect(rowAfterKey(key, from, count, columns)).toBe(expected);
  });
});
