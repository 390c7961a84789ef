// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { button, mount, queryButton, unmountAll } from '../../ui/testing';
import { folderMime, itemsMime, type NavFolder } from './dropRules';
import { dragAndDrop } from './dragTesting';
import { FolderTree } from './FolderTree';

afterEach(async () => {
  await unmountAll();
  localStorage.clear();
});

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
  key: null,
  ...extra,
});
const folders = [
  folder('t', 'Taxes', null),
  folder('t24', '2024', 't'),
  folder('q1', 'Q1', 't24'),
  folder('bank', 'Bank', null),
];
const rowNames = (root: Element) =>
  [...root.querySelectorAll('.tree-name')].map((el) => el.textContent);
const row = (root: Element, name: string) =>
  [...root.querySelectorAll('.tree-row')].find(
    (el) => el.querySelector('.tree-name')?.textContent === name,
  )!;

describe('FolderTree', () => {
  it('folds and unfolds, indents, and stores the folded set', async () => {
    const onPick = vi.fn();
    const root = await mount(
      <FolderTree folders={folders} selectedId="bank" onPick={onPick} collapseKey="list" />,
    );
    expect(rowNames(root)).toEqual(['Bank', 'Taxes', '2024', 'Q1']);
    expect((row(root, 'Q1') as HTMLElement).style.paddingLeft).toBe('28px');
    expect(row(root, 'Bank').classList.contains('active')).toBe(true);
    await act(() => button(root, '▾').click());
    expect(rowNames(root)).toEqual(['Bank', 'Taxes']);
    expect(root.querySelector('[aria-label="Expand Taxes"]')).not.toBeNull();
    expect(JSON.parse(localStorage.getItem('tessalock.folded.list')!)).toEqual(['t']);
    await act(() => button(root, 'Bank').click());
    expect(onPick).toHaveBeenCalledWith(folders[3]);
  });

  it('opens the collapsed ancestors of a folder selected elsewhere', async () => {
    localStorage.setItem('tessalock.folded.default', '["t","t24"]');
    const root = await mount(<FolderTree folders={folders} selectedId="bank" onPick={() => {}} />);
    expect(rowNames(root)).toEqual(['Bank', 'Taxes']);
    await act(() =>
      render(<FolderTree folders={folders} selectedId="q1" onPick={() => {}} />, root),
    );
    expect(rowNames(root)).toEqual(['Bank', 'Taxes', '2024', 'Q1']);
    expect(localStorage.getItem('tessalock.folded.default')).toBe('[]');
  });

  it('offers the top-level zone only while a subfolder is dragged', async () => {
    const onMove = vi.fn();
    const onDropItems = vi.fn();
    const root = await mount(
      <FolderTree folders={folders} onPick={() => {}} onMove={onMove} onDropItems={onDropItems} />,
    );
    const pick = (name: string) => row(root, name).querySelector('.tree-pick')!;
    const source = pick('2024');
    await act(
      () =>
        void source.dispatchEvent(Object.assign(new Event('dragstart'), { dataTransfer: null })),
    );
    const zone = root.querySelector('[aria-label="Move to top level"]');
    expect(zone?.textContent).toBe('Drop here for the top level');
    await dragAndDrop(zone!, { [folderMime]: 't24' }, source);
    expect(onMove).toHaveBeenCalledWith(folders[1], null);
    expect(root.querySelector('[aria-label="Move to top level"]')).toBeNull();

    await act(() => void pick('Taxes').dispatchEvent(new Event('dragstart')));
    expect(root.querySelector('[aria-label="Move to top level"]')).toBeNull();
    await act(() => void pick('Taxes').dispatchEvent(new Event('dragend')));

    // an item drop lands the items, never moves a folder; the tree ignores the missing key
    await dragAndDrop(row(root, 'Bank'), { [itemsMime]: '["i1"]', [folderMime]: 't' });
    expect(onDropItems).toHaveBeenCalledWith(folders[3], ['i1']);
    expect(onMove).toHaveBeenCalledOnce();
    expect(queryButton(root, 'Move to top level')).toBeUndefined();
  });
});
