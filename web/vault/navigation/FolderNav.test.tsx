// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'preact/test-utils';
import { button, mount, pageText, unmountAll } from '../../ui/testing';
import { folderMime, itemsMime, type NavFolder } from './dropRules';
import { dragAndDrop } from './dragTesting';
import { FolderNav } from './FolderNav';

afterEach(unmountAll);

const folder = (
  id: string,
  name: string,
  parentId: string | null,
  extra: Partial<NavFolder> = {},
) => ({
  id,
  name,
  parentId,
  vaultId: 'v1',
  kind: 'list',
  access: 'write',
  key: 'k',
  ...extra,
});
const folders = [
  folder('t', 'Taxes', null),
  folder('t24', '2024', 't'),
  folder('t23', '2023', 't'),
  folder('bank', 'Bank', null),
  folder('docs', 'Papers', null, { kind: 'folder' }),
  folder('ro', 'Read only', null, { access: 'read' }),
];

function setup(currentId: string | null, extra: Record<string, unknown> = {}) {
  const calls = { onGo: vi.fn(), onMove: vi.fn(), onDropItems: vi.fn(), onContext: vi.fn() };
  const view = mount(
    <FolderNav
      folders={folders}
      currentId={currentId}
      lead={<span>Vaults</span>}
      rootName="Home"
      {...calls}
      {...extra}
    />,
  );
  return { view, calls };
}

const tile = (root: Element, name: string) =>
  [...root.querySelectorAll('.folder-tile')].find((el) => el.textContent?.startsWith(name))!;

describe('FolderNav', () => {
  it('shows the path to the current folder and its children in name order', async () => {
    const { view, calls } = setup('t24', { count: () => 2 });
    const root = await view;
    const crumbs = root.querySelector('nav[aria-label="Where you are"]')!;
    expect(pageText(crumbs as HTMLElement)).toBe('Vaults›Home›Taxes›2024');
    expect(crumbs.querySelector('[aria-current=location]')!.textContent).toBe('2024');
    await act(() => button(root, 'Taxes').click());
    expect(calls.onGo).toHaveBeenCalledWith(folders[0]);
    await act(() => button(root, 'Home').click());
    expect(calls.onGo).toHaveBeenLastCalledWith(null);
    expect(root.querySelector('[aria-label="Lists here"]')!.children).toHaveLength(0);
  });

  it('lists the top folders at the top, with counts, and opens one', async () => {
    const { view, calls } = setup(null, { count: (f: NavFolder) => f.name.length });
    const root = await view;
    const tiles = [...root.querySelectorAll('.folder-tile')].map((el) => el.textContent);
    expect(tiles).toEqual(['Bank (4)', 'Papers (6)', 'Read only (9)', 'Taxes (5)']);
    expect(root.querySelector('.crumb-here')!.textContent).toBe('Home');
    expect(tile(root, 'Papers').querySelector('img')!.getAttribute('src')).toBe(
      '/vault-tiles/vault-12-documents-folder.webp',
    );
    await act(() => (tile(root, 'Bank') as HTMLElement).click());
    expect(calls.onGo).toHaveBeenCalledWith(folders[3]);
  });

  it('stops the path at a cycle', async () => {
    const loop = [folder('x', 'X', 'y'), folder('y', 'Y', 'x')];
    const root = await mount(
      <FolderNav folders={loop} currentId="x" rootName="Home" onGo={() => {}} hideKids />,
    );
    expect(pageText(root.querySelector('nav')!)).toBe('Home›Y›X');
    expect(root.querySelector('[aria-label="Lists here"]')).toBeNull();
  });

  it('drags only writable tiles and applies the drop rules', async () => {
    const { view, calls } = setup(null);
    const root = await view;
    expect(tile(root, 'Read only').getAttribute('draggable')).toBeNull();
    expect(tile(root, 'Taxes').getAttribute('draggable')).toBe('true');
    const items = { [itemsMime]: '["i1"]' };
    expect((await dragAndDrop(tile(root, 'Papers'), items)).accepted).toBe(false);
    expect((await dragAndDrop(tile(root, 'Read only'), items)).accepted).toBe(false);
    expect((await dragAndDrop(tile(root, 'Bank'), items)).accepted).toBe(true);
    expect(calls.onDropItems).toHaveBeenCalledExactlyOnceWith(folders[3], ['i1']);
    const taxes = { [folderMime]: 't' };
    expect(
      (await dragAndDrop(root.querySelector('.crumb-here')!, taxes, tile(root, 'Taxes'))).accepted,
    ).toBe(false);
    expect((await dragAndDrop(tile(root, 'Bank'), taxes, tile(root, 'Taxes'))).accepted).toBe(true);
    expect(calls.onMove).toHaveBeenCalledExactlyOnceWith(folders[0], folders[3]);
  });

  it('takes a subfolder back to the top on the root crumb', async () => {
    const { view, calls } = setup('t');
    const root = await view;
    const drag = { [folderMime]: 't24' };
    expect((await dragAndDrop(button(root, 'Home'), drag, tile(root, '2024'))).accepted).toBe(true);
    expect(calls.onMove).toHaveBeenCalledWith(folders[1], null);
    expect(
      (await dragAndDrop(root.querySelector('.crumb-here')!, drag, tile(root, '2024'))).accepted,
    ).toBe(false);
  });
});
