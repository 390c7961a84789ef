import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { normaliseItem } from '../core/items';
import {
  filterItems,
  type DecryptedFolder,
  type DecryptedItem,
  type DecryptedVault,
} from '../core/vault';
import {
  codesVault,
  codesVaultIds,
  folderOf,
  healthRows,
  isCodesVault,
  isPasswordsVault,
  narrowingSearch,
  passwordIndex,
  passwordRows,
  passwordsVault,
  scopeMarks,
  type PasswordsData,
} from './passwords';

const key = new Uint8Array(32);

const vault = (id: string, name: string, extra: Partial<DecryptedVault> = {}): DecryptedVault => ({
  id,
  kind: 'personal',
  role: 'owner',
  keyVersion: 1,
  name,
  key,
  ...extra,
});

const folder = (
  id: string,
  name: string,
  extra: Partial<DecryptedFolder> = {},
): DecryptedFolder => ({
  id,
  vaultId: 'home',
  name,
  kind: 'list',
  key,
  keyVersion: 1,
  access: 'write',
  via: 'vault',
  parentId: null,
  ...extra,
});

const item = (
  id: string,
  folderId: string,
  title: string,
  extra: Record<string, unknown> = {},
): DecryptedItem => ({
  id,
  folderId,
  version: 1,
  value: normaliseItem({ v: 2, type: 'login', title, fields: {}, ...extra }),
});

function data(
  vaults: DecryptedVault[],
  folders: DecryptedFolder[] = [],
  items: DecryptedItem[] = [],
): PasswordsData & { touched: boolean[] } {
  const touched: boolean[] = [];
  return {
    vaults,
    folders,
    touched,
    search(text, { touch = true } = {}) {
      touched.push(touch);
      return filterItems(items, text);
    },
  };
}

describe('special vaults', () => {
  it.each([
    ['Passwords', 'personal', true, false],
    ['passwords', 'personal', false, false],
    ['Passwords', 'shared', false, false],
    ['Codes', 'personal', false, true],
    ['Codes ', 'personal', false, false],
  ])('%j of kind %s', (name, kind, passwords, codes) => {
    const candidate = vault('v', name, { kind });
    expect([isPasswordsVault(candidate), isCodesVault(candidate)]).toEqual([passwords, codes]);
  });

  it('never chooses a vault that could not be read', () => {
    const both = data([
      vault('a', 'Passwords', { error: 'unreadable' }),
      vault('b', 'Passwords'),
      vault('c', 'Codes', { error: 'unreadable' }),
    ]);
    expect(passwordsVault(both)?.id).toBe('b');
    expect(codesVault(both)).toBeNull();
    expect(passwordsVault(data([vault('x', 'passwords')]))).toBeNull();
  });

  it('two codes vaults give both ids and the smaller one', () => {
    const two = data([vault('z9', 'Codes'), vault('a1', 'Codes'), vault('m', 'Home')]);
    expect(codesVaultIds(two)).toEqual(new Set(['z9', 'a1']));
    expect(codesVault(two)?.id).toBe('a1');
  });
});

describe('folderOf', () => {
  const folders = data(
    [vault('home', 'Home')],
    [
      folder('own', 'Mine'),
      folder('read', 'Family', { vaultId: null, via: 'share', access: 'read', sharedBy: 'bo@x' }),
      folder('fill', 'Logins', { vaultId: null, via: 'share', access: 'fill' }),
      folder('keyless', 'Broken', { key: null, error: 'unreadable' }),
    ],
  );

  it.each([
    ['own', { readOnly: false, fillOnly: false, sharedBy: null }],
    ['read', { readOnly: true, fillOnly: false, sharedBy: 'bo@x' }],
    ['fill', { readOnly: true, fillOnly: true, sharedBy: null }],
  ])('%s', (id, access) => {
    expect(folderOf(folders, id)).toMatchObject({ id, key, keyVersion: 1, ...access });
  });

  it('is null for an unknown folder and one without a key', () => {
    expect(folderOf(folders, 'nowhere')).toBeNull();
    expect(folderOf(folders, 'keyless')).toBeNull();
  });
});

describe('passwordRows', () => {
  const source = () =>
    data(
      [vault('home', 'Home'), vault('work', 'Work', { kind: 'shared', role: 'member' })],
      [
        folder('top', 'Top'),
        folder('sub', 'Sub', { parentId: 'top' }),
        folder('team', 'Team', { vaultId: 'work' }),
        folder('family', 'Family', {
          vaultId: null,
          via: 'share',
          access: 'read',
          sharedBy: 'bo@x',
        }),
        folder('gone', 'Old', { vaultId: null, via: 'share', access: 'fill' }),
      ],
      [
        item('b2', 'top', 'Bank'),
        item('b1', 'sub', 'Bank', { favourite: true }),
        item('note', 'top', 'Alarm code', { type: 'note' }),
        item('wiki', 'team', 'wiki'),
        item('tv', 'family', 'TV'),
        item('fill', 'gone', 'Router'),
        { ...item('bad', 'top', ''), error: 'unreadable' },
      ],
    );
  const ids = (options: Parameters<typeof passwordRows>[1]) =>
    passwordRows(source(), options).rows.map((row) => row.id);

  it.each([
    ['no options', {}, ['b1', 'b2', 'fill', 'tv', 'wiki']],
    ['all types', { all: true }, ['note', 'b1', 'b2', 'fill', 'tv', 'wiki']],
    ['favourites', { favourites: true }, ['b1']],
    ['a parent folder takes its subfolders', { folderId: 'top' }, ['b1', 'b2']],
    ['a subfolder alone', { folderId: 'sub' }, ['b1']],
    ['one vault', { vaultId: 'work' }, ['wiki']],
    ['a query', { query: 'ban' }, ['b1', 'b2']],
  ])('%s', (_name, options, expected) => {
    expect(ids(options)).toEqual(expected);
  });

  it('counts unreadable items, places each row and never touches unit locks', () => {
    const input = source();
    const { rows, unreadable } = passwordRows(input);
    expect(unreadable).toBe(1);
    expect(input.touched).toEqual([false]);
    const places = Object.fromEntries(
      passwordRows(source()).rows.map((row) => [row.id, [row.where, row.place]]),
    );
    expect(places).toEqual({
      b1: ['Home › Top › Sub', 'Top › Sub'],
      b2: ['Home › Top', 'Top'],
      wiki: ['Work › Team', 'Team'],
      tv: ['Family (from bo@x)', 'Family (from bo@x)'],
      fill: ['Old (from a former member)', 'Old (from a former member)'],
    });
    expect(rows.every((row) => row.where !== '')).toBe(true);
  });

  it('health rows leave out fill-only folders', () => {
    expect(healthRows(source()).map((row) => row.id)).toEqual(['b1', 'b2', 'tv', 'wiki']);
  });
});

describe('searching a letter at a time', () => {
  // A line break ends each text where the search looks through them end to end.
  const letter = fc.constantFrom('a', 'b', 'A', 'B', ' ', '@', 'é', '\n');
  const text = fc.string({ unit: letter, maxLength: 6 });
  const items = fc.array(
    fc.record({
      title: text,
      username: text,
      uri: text,
      type: fc.constantFrom('login', 'note'),
      favourite: fc.boolean(),
      folder: fc.constantFrom('top', 'sub', 'team'),
    }),
    { maxLength: 40 },
  );
  // What the user does to the search field: types a letter, deletes one, or clears it.
  const edits = fc.array(
    fc.oneof(
      letter.map((typed) => (query: string) => query + typed),
      fc.constant((query: string) => query.slice(0, -1)),
      fc.constant(() => ''),
    ),
    { maxLength: 12 },
  );
  const scopes = fc.constantFrom(
    {},
    { all: true },
    { favourites: true },
    { folderId: 'top' },
    { vaultId: 'work', all: true },
  );

  it('finds no match across the end of one row and the start of the next', () => {
    // Rows in title order: "a1" (username "xa"), then "by" with no username.
    const source = data(
      [vault('home', 'Home')],
      [folder('top', 'Top')],
      [item('one', 'top', 'a1', { fields: { username: 'xa' } }), item('two', 'top', 'by')],
    );
    const index = passwordIndex(source);
    const marks = scopeMarks(index, { all: true });
    for (const query of ['xa\nby', 'a\nb', 'xa\nb', 'a\nby'])
      expect(narrowingSearch(index)(query, marks).listed.ids()).toEqual([]);
    expect(narrowingSearch(index)('xa', marks).listed.ids()).toEqual(['one']);
  });

  it('narrowing the last result finds the same rows, in the same order, as a full search', () => {
    fc.assert(
      fc.property(items, edits, scopes, (made, typing, scope) => {
        const source = data(
          [vault('home', 'Home'), vault('work', 'Work')],
          [
            folder('top', 'Top'),
            folder('sub', 'Sub', { parentId: 'top' }),
            folder('team', 'Team', { vaultId: 'work' }),
          ],
          made.map((one, n) =>
            item(`i${n}`, one.folder, one.title, {
              type: one.type,
              favourite: one.favourite,
              fields: { username: one.username },
              uris: [{ uri: one.uri, match: 'domain' }],
            }),
          ),
        );
        const index = passwordIndex(source);
        const search = narrowingSearch(index);
        const marks = scopeMarks(index, scope);
        let query = '';
        for (const edit of typing) {
          query = edit(query);
          const full = passwordRows(source, { ...scope, query }).rows.map((row) => row.id);
          const found = search(query, marks);
          expect(found.listed.ids()).toEqual(full);
          expect(index.rows.filter((row) => found.lists(row.id)).map((row) => row.id)).toEqual(
            full,
          );
          // The folders of every match of any scope, for the units it marks used.
          expect([...found.folderIds].sort()).toEqual(
            [
              ...new Set(
                passwordRows(source, { all: true, query }).rows.map((row) => row.folderId),
              ),
            ].sort(),
          );
        }
      }),
    );
  });
});
