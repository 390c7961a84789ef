import { describe, expect, it } from 'vitest';
import { normaliseItem } from '../items';
import { filterItems, isSharedFolder } from './itemList';
import type { DecryptedFolder, DecryptedVault } from './view';

const folder = (id: string, vaultId: string | null): DecryptedFolder => ({
  id,
  vaultId,
  name: id,
  kind: 'list',
  key: null,
  keyVersion: 1,
  access: 'write',
  via: vaultId ? 'vault' : 'share',
  parentId: null,
});
const vault = (id: string, kind: string): DecryptedVault => ({
  id,
  kind,
  role: 'owner',
  keyVersion: 1,
  name: id,
  key: null,
});

describe('isSharedFolder', () => {
  const lists = {
    folders: [folder('own', 'home'), folder('team', 'work'), folder('given', null)],
    vaults: [vault('home', 'personal'), vault('work', 'shared')],
  };
  it.each([
    ['a folder of a personal vault', 'own', false],
    ['a folder of a shared vault', 'team', true],
    ['a folder that came by a share', 'given', true],
    ['an unknown folder', 'nowhere', false],
  ])('%s', (_, id, expected) => {
    expect(isSharedFolder(lists, id)).toBe(expected);
  });
});

describe('filterItems', () => {
  const items = [
    { title: 'Bank', fields: { username: 'ann' } },
    { title: 'Mail', fields: {}, v: 2, uris: [{ uri: 'https://post.example' }] },
    { title: 'Shop', type: 'login', fields: { url: 'shop.example' } },
  ].map((value, index) => ({
    id: `i${index}`,
    folderId: 'f',
    version: 1,
    value: normaliseItem(value),
  }));
  it.each([
    ['', ['Bank', 'Mail', 'Shop']],
    ['  ', ['Bank', 'Mail', 'Shop']],
    ['BAN', ['Bank']],
    ['ann', ['Bank']],
    ['post.EXAMPLE', ['Mail']],
    ['shop.example', ['Shop']],
    ['nothing', []],
  ])('"%s" finds %j', (text, expected) => {
    expect(filterItems(items, text).map((item) => item.value.title)).toEqual(expected);
  });
});
