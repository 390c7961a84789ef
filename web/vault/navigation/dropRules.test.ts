import { describe, expect, it } from 'vitest';
import {
  acceptsFolder,
  acceptsItems,
  droppedItems,
  writableAccess,
  writableWithKey,
  type NavFolder,
} from './dropRules';

const folder = (
  id: string,
  parentId: string | null,
  extra: Partial<NavFolder> = {},
): NavFolder => ({
  id,
  vaultId: 'v1',
  parentId,
  name: id,
  kind: 'list',
  access: 'write',
  key: 'k',
  ...extra,
});

// top ─ a ─ a1 ─ a11 ;  top ─ b ;  top ─ docs (plain folder) ; c and d name each other as parent
const folders = [
  folder('a', null),
  folder('a1', 'a'),
  folder('a11', 'a1'),
  folder('b', null),
  folder('docs', null, { kind: 'folder' }),
  folder('c', 'd'),
  folder('d', 'c'),
];
const byId = (id: string) => folders.find((f) => f.id === id)!;

describe('folder drops', () => {
  it.each([
    ['a top folder onto the top', 'a', null, false],
    ['a subfolder onto the top', 'a1', null, true],
    ['a folder onto its own parent', 'a1', 'a', false],
    ['a folder onto itself', 'a', 'a', false],
    ['a folder onto its descendant', 'a', 'a11', false],
    ['a folder onto another branch', 'a1', 'b', true],
    ['a leaf onto a grandparent', 'a11', 'a', true],
    ['a folder of a cycle onto the other', 'c', 'd', false],
    ['a folder of a cycle onto the top', 'c', null, true],
    ['an unknown folder', 'zz', 'b', false],
  ])('%s', (_, dragged, target, accepted) => {
    expect(acceptsFolder(folders, dragged, target ? byId(target) : null)).toBe(accepted);
  });
});

describe('item drops', () => {
  it.each([
    ['a writable list', folder('x', null), writableWithKey, true],
    ['the top', null, writableWithKey, false],
    ['a plain "folder"', folder('x', null, { kind: 'folder' }), writableWithKey, false],
    ['a read-only list', folder('x', null, { readOnly: true }), writableAccess, false],
    ['a list shared for reading', folder('x', null, { access: 'read' }), writableAccess, false],
    [
      'a list without its key, in the bar',
      folder('x', null, { key: null }),
      writableWithKey,
      false,
    ],
    ['a list without its key, in the tree', folder('x', null, { key: null }), writableAccess, true],
  ])('onto %s', (_, target, writable, accepted) => {
    expect(acceptsItems(target, writable)).toBe(accepted);
  });

  it.each([
    ['["i1","i2"]', ['i1', 'i2']],
    ['[1]', null],
    ['{"id":"i1"}', null],
    ['not json', null],
  ])('reads the ids of %s', (data, ids) => {
    expect(droppedItems(data)).toEqual(ids);
  });
});
