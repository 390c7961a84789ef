import { describe, expect, it } from 'vitest';
import type { DecryptedFolder } from '../core/vault';
import {
  defaultList,
  deleteListQuestion,
  movedNotice,
  pickRange,
  rowSubtitle,
  writableLists,
} from './screenRules';

const folder = (
  id: string,
  name: string,
  extra: Partial<DecryptedFolder> = {},
): DecryptedFolder => ({
  id,
  vaultId: 'pw',
  name,
  kind: 'list',
  key: new Uint8Array(32),
  keyVersion: 1,
  access: 'write',
  via: 'vault',
  parentId: null,
  ...extra,
});

const folders = [
  folder('top', 'Passwords'),
  folder('work', 'Work'),
  folder('sub', 'Sub', { parentId: 'work' }),
  folder('docs', 'Docs', { kind: 'folder' }),
  folder('ro', 'Read', { access: 'read' }),
  folder('nokey', 'Closed', { key: null }),
  folder('else', 'Elsewhere', { vaultId: 'other' }),
];

describe('writableLists', () => {
  it('keeps writable lists with a key in this vault, labelled with their path', () => {
    expect(writableLists({ id: 'pw', name: 'Passwords' }, folders).map((one) => one.label)).toEqual(
      ['Passwords › Passwords', 'Passwords › Work', 'Passwords › Work › Sub'],
    );
  });
});

describe('defaultList', () => {
  const lists = writableLists({ id: 'pw', name: 'Passwords' }, folders);
  it.each([
    ['sub', 'sub'],
    [null, 'top'],
    ['docs', 'top'],
  ])('open %s gives %s', (open, chosen) => expect(defaultList(lists, open)).toBe(chosen));
  it('falls back to the first list, and to none', () => {
    expect(defaultList(lists.slice(1), null)).toBe('work');
    expect(defaultList([], null)).toBeNull();
  });
});

describe('pickRange', () => {
  const ids = ['a', 'b', 'c', 'd'];
  it.each([
    ['a', 'c', ['a', 'b', 'c']],
    ['d', 'b', ['b', 'c', 'd']],
    [null, 'b', ['b']],
    ['gone', 'c', ['c']],
    ['a', 'gone', []],
  ] as const)('%s to %s', (from, to, picked) => expect(pickRange(ids, from, to)).toEqual(picked));
});

describe('texts', () => {
  it.each([
    [1, 0, 'Moved 1 password to L.'],
    [2, 1, 'Moved 2 passwords to L. 1 with attachments stayed where it is.'],
    [0, 3, 'Moved 0 passwords to L. 3 with attachments stayed where they are.'],
  ])('moved %i, stayed %i', (moved, stayed, text) =>
    expect(movedNotice(moved, 'L', stayed)).toBe(text),
  );
  it('asks before deleting a list and writes the row line', () => {
    expect(deleteListQuestion('P › Work', 1)).toBe('Delete “P › Work” and its 1 password?');
    expect(rowSubtitle('ann', 'Passwords › Work', false)).toBe('U: ann · Passwords › Work');
    expect(rowSubtitle('ann', 'Passwords › Work', true)).toBe('U: ann');
  });
});
