// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'preact/hooks';
import { act } from 'preact/test-utils';
import { blankItem, itemSubtitle } from '../../core/items';
import type { SavedItem } from '../../core/operations';
import { click, mount, unmountAll } from '../../ui/testing';
import { ItemList } from './ItemList';
import type { PageFolder } from './seams';

// Each drawn row asks for its subtitle once: the count of drawings.
vi.mock('../../core/items', async (original) => {
  const real = await original<typeof import('../../core/items')>();
  return { ...real, itemSubtitle: vi.fn(real.itemSubtitle) };
});

afterEach(unmountAll);

const folder: PageFolder = {
  id: 'list',
  vaultId: 'home',
  name: 'Everything',
  kind: 'list',
  key: new Uint8Array(32),
  keyVersion: 1,
  readOnly: false,
  parentId: null,
};
const many = (n: number): SavedItem[] =>
  Array.from({ length: n }, (_, index) => ({
    id: `item-${index}`,
    version: 1,
    value: { ...blankItem('login'), title: `Item ${index + 1}` } as SavedItem['value'],
  }));

/** The list as the vault page holds it: the selection in state, new handlers every time. */
function Page({ items, first = null }: { items: SavedItem[]; first?: string | null }) {
  const [selectedId, setSelectedId] = useState<string | null>(first);
  return (
    <ItemList
      folder={folder}
      hasFolders
      items={items}
      selectedId={selectedId}
      readOnly={false}
      draggable
      onAdd={() => {}}
      onSelect={(id) => setSelectedId(id)}
      onView={() => {}}
      onDownload={() => {}}
    />
  );
}

const rows = (root: Element) => [...root.querySelectorAll<HTMLElement>('.item-rows li')];
const rowTitled = (root: Element, title: string) =>
  rows(root).find((row) => row.querySelector('.item-row-title')?.textContent === title)!;
const posinset = (element: Element | null | undefined) =>
  element?.closest('li')?.getAttribute('aria-posinset');

describe('ItemList', () => {
  it('draws a bounded number of a hundred thousand items, each with its place, and keys reach the last', async () => {
    const root = await mount(<Page items={many(100_000)} />);
    expect(rows(root).length).toBeGreaterThan(0);
    expect(rows(root).length).toBeLessThan(100);
    expect(rows(root)[0]!.getAttribute('aria-setsize')).toBe('100000');

    const first = rows(root)[0]!.querySelector('button')!;
    await act(() => first.focus());
    await act(() => {
      first.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true }));
    });
    expect(posinset(document.activeElement)).toBe('100000');
    expect(document.activeElement?.textContent).toContain('Item 100000');
    expect(rows(root).length).toBeLessThan(100);
  });

  it('selecting an item draws again only the rows that changed', async () => {
    const root = await mount(<Page items={many(100_000)} />);
    const drawings = vi.mocked(itemSubtitle);
    drawings.mockClear();
    // The chosen row, and the first, which Tab reached until now.
    await click(rowTitled(root, 'Item 3').querySelector('button')!);
    expect(drawings).toHaveBeenCalledTimes(2);
    drawings.mockClear();
    await click(rowTitled(root, 'Item 5').querySelector('button')!);
    expect(drawings).toHaveBeenCalledTimes(2);
    expect(rows(root).filter((row) => row.querySelector('[aria-pressed="true"]'))).toEqual([
      rowTitled(root, 'Item 5'),
    ]);
  });

  it('an item selected from afar (as from an address) is drawn and reachable by Tab', async () => {
    const root = await mount(<Page items={many(100_000)} first="item-60000" />);
    const pressed = root.querySelector('[aria-pressed="true"]');
    expect(pressed?.textContent).toContain('Item 60001');
    expect(posinset(pressed)).toBe('60001');
    expect(pressed?.getAttribute('tabindex')).toBe('0');
  });
});
