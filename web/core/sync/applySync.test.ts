import { beforeAll, describe, expect, it } from 'vitest';
import { memoryStore, openCache, type Cache, type MemoryStore } from '../cache';
import { randomKey, type Bytes } from '../crypto';
import { applySync, syncOnce } from './applySync';
import { fakeVaultService } from './testing';

let vmk: Bytes;
beforeAll(async () => {
  vmk = await randomKey();
});

const vault = (id: string) => ({
  id,
  kind: 'personal',
  role: 'owner',
  keyVersion: 1,
  keyWrapped: 'w',
  encryptedName: 'n',
});
const folder = (id: string, vaultId: string) => ({
  id,
  vaultId,
  wrappedFolderKey: 'w',
  encryptedName: 'n',
  keyVersion: 1,
});
const share = (folderId: string) => ({
  folderId,
  sealedFolderKey: 's',
  encryptedName: 'n',
  keyVersion: 1,
  access: 'read' as const,
  sharedBy: 'bo',
});
const item = (id: string, folderId: string) => ({ id, folderId, version: 1, ciphertext: 'c' });

/** The cache after a full answer: vault v1 with folders f1 and f2, f2 also shared; items and files in both. */
async function filledCache(store: MemoryStore = memoryStore()): Promise<Cache> {
  const cache = await openCache(store, vmk);
  await applySync(cache, {
    reset: true,
    vaults: [vault('v1'), vault('v2')],
    folders: [folder('f1', 'v1'), folder('f2', 'v1'), folder('f3', 'v2')],
    shared: [share('f2')],
    items: [item('i1', 'f1'), item('i2', 'f2'), item('i3', 'f3')],
    files: [
      { id: 'x1', folderId: 'f1' },
      { id: 'x2', folderId: 'f2' },
    ],
    cursor: 5,
  });
  return cache;
}

const keysOf = async (cache: Cache) =>
  (await cache.keys('')).filter((key) => key !== 'meta:cacheKey' && key !== 'meta:keyVersions');

/** Every key with its value, to compare a cache before and after. */
const contents = async (cache: Cache) =>
  Promise.all(
    (await cache.keys(''))
      .filter((key) => key !== 'meta:cacheKey')
      .map(async (key) => [key, await cache.get(key)]),
  );

describe('applySync', () => {
  it('stores every record under its key and the cursor as text', async () => {
    const cache = await filledCache();
    expect(await keysOf(cache)).toEqual([
      'file:x1',
      'file:x2',
      'folder:f1',
      'folder:f2',
      'folder:f3',
      'item:i1',
      'item:i2',
      'item:i3',
      'meta:cursor',
      'shared:f2',
      'vault:v1',
      'vault:v2',
    ]);
    await expect(cache.get('meta:cursor')).resolves.toBe('5');
    await expect(cache.get('shared:f2')).resolves.toEqual(share('f2'));
  });

  it('replaces everything synchronised on a reset and keeps the outbox and the preferences', async () => {
    const cache = await filledCache();
    await cache.put('outbox:000000000001', { op: 'delete', itemId: 'i1', rev: 0 });
    await cache.put('meta:prefs', { v: 1, units: {} });
    await applySync(cache, { reset: true, items: [item('i9', 'f9')], cursor: 'c2' });
    expect(await keysOf(cache)).toEqual([
      'item:i9',
      'meta:cursor',
      'meta:prefs',
      'outbox:000000000001',
    ]);
  });

  it.each([
    [
      'a lost vault takes its folders with their items and files, but not a shared one',
      [{ kind: 'member', id: 'v1' }],
      ['file:x2', 'folder:f3', 'item:i2', 'item:i3', 'shared:f2'],
    ],
    [
      'an ended share keeps a folder also held through a vault',
      [{ kind: 'share', id: 'f2' }],
      [
        'file:x1',
        'file:x2',
        'folder:f1',
        'folder:f2',
        'folder:f3',
        'item:i1',
        'item:i2',
        'item:i3',
      ],
    ],
    [
      'a removed folder that is still shared keeps its items',
      [{ kind: 'folder', id: 'f2' }],
      [
        'file:x1',
        'file:x2',
        'folder:f1',
        'folder:f3',
        'item:i1',
        'item:i2',
        'item:i3',
        'shared:f2',
      ],
    ],
    [
      'a folder gone both ways drops its items',
      [
        { kind: 'folder', id: 'f2' },
        { kind: 'share', id: 'f2' },
      ],
      ['file:x1', 'folder:f1', 'folder:f3', 'item:i1', 'item:i3'],
    ],
    [
      'items and files go one by one',
      [
        { kind: 'item', id: 'i1' },
        { kind: 'file', id: 'x2' },
      ],
      ['file:x1', 'folder:f1', 'folder:f2', 'folder:f3', 'item:i2', 'item:i3', 'shared:f2'],
    ],
  ] as const)('applies tombstones: %s', async (_, tombstones, kept) => {
    const cache = await filledCache();
    await applySync(cache, { tombstones: [...tombstones], cursor: 6 });
    const left = (await keysOf(cache)).filter(
      (key) => !key.startsWith('vault:') && key !== 'meta:cursor',
    );
    expect(left).toEqual(kept);
  });

  it('keeps the old cursor when storing an answer breaks off', async () => {
    const store = memoryStore();
    const cache = await filledCache(store);
    const { put, putMany } = store;
    let writes = 0;
    store.put = async (key, value) => {
      if (++writes === 2) throw new Error('storage full');
      return put(key, value);
    };
    store.putMany = async (entries) => {
      for (const [key, value] of entries) await store.put(key, value);
    };
    await expect(
      applySync(cache, { items: [item('i7', 'f1'), item('i8', 'f1')], cursor: 9 }),
    ).rejects.toThrow('storage full');
    Object.assign(store, { put, putMany });
    await expect(cache.get('meta:cursor')).resolves.toBe('5');
  });
});

describe('answers that are refused', () => {
  const { id: _, ...folderWithoutId } = folder('f9', 'v1');
  const { folderId: __, ...itemWithoutFolder } = item('i9', 'f1');
  it.each<[string, unknown]>([
    ['not an object', '<html>Bad gateway</html>'],
    ['null', null],
    ['an array', [vault('v9')]],
    ['without a cursor', { items: [item('i9', 'f1')] }],
    ['with an empty cursor', { cursor: '' }],
    ['with a cursor that is an object', { cursor: { at: 9 } }],
    ['a full answer without a cursor', { reset: true, vaults: [vault('v9')] }],
    ['a reset that is not a flag', { reset: 'yes', cursor: 9 }],
    ['a list that is not a list', { items: { i9: item('i9', 'f1') }, cursor: 9 }],
    ['an item without its folder', { items: [itemWithoutFolder], cursor: 9 }],
    [
      'an item with a numeric ciphertext',
      { items: [{ ...item('i9', 'f1'), ciphertext: 7 }], cursor: 9 },
    ],
    [
      'an item with a version in text',
      { items: [{ ...item('i9', 'f1'), version: '2' }], cursor: 9 },
    ],
    ['a folder without an id', { folders: [folderWithoutId], cursor: 9 }],
    [
      'a folder with a text key version',
      { folders: [{ ...folder('f9', 'v1'), keyVersion: '2' }], cursor: 9 },
    ],
    [
      'a vault with a negative key version',
      { vaults: [{ ...vault('v9'), keyVersion: -1 }], cursor: 9 },
    ],
    ['a share with an unknown access', { shared: [{ ...share('f9'), access: 'all' }], cursor: 9 }],
    ['a tombstone of an unknown kind', { tombstones: [{ kind: 'account', id: 'a' }], cursor: 9 }],
    ['a record that is null', { files: [null], cursor: 9 }],
    ['a full answer whose records are garbled', { reset: true, vaults: [42], cursor: 9 }],
  ])('refuses %s and leaves cache and cursor as they were', async (_, answer) => {
    const cache = await filledCache();
    const before = await contents(cache);
    await expect(applySync(cache, answer)).rejects.toMatchObject({
      name: 'ApiError',
      code: 'bad_sync_answer',
    });
    expect(await contents(cache)).toEqual(before);
  });

  it.each<[string, unknown]>([
    ['a vault', { vaults: [{ ...vault('v1'), keyVersion: 0 }], cursor: 9 }],
    ['a folder', { folders: [{ ...folder('f1', 'v1'), keyVersion: 0 }], cursor: 9 }],
    ['a shared folder', { shared: [{ ...share('f2'), keyVersion: 0 }], cursor: 9 }],
    [
      'a folder in a full answer',
      {
        reset: true,
        vaults: [vault('v1')],
        folders: [{ ...folder('f1', 'v1'), keyVersion: 0 }],
        cursor: 9,
      },
    ],
  ])('refuses an older key version of %s as a rollback', async (_, answer) => {
    const cache = await filledCache();
    await applySync(cache, { folders: [{ ...folder('f1', 'v1'), keyVersion: 3 }], cursor: 6 });
    const before = await contents(cache);
    await expect(applySync(cache, answer)).rejects.toMatchObject({
      name: 'CryptoError',
      code: 'KEY_ROLLBACK',
    });
    expect(await contents(cache)).toEqual(before);
  });

  it('remembers the highest key version through a full answer', async () => {
    const cache = await filledCache();
    await applySync(cache, { folders: [{ ...folder('f1', 'v1'), keyVersion: 3 }], cursor: 6 });
    await applySync(cache, { reset: true, vaults: [vault('v1')], cursor: 7 });
    await expect(
      applySync(cache, { folders: [{ ...folder('f1', 'v1'), keyVersion: 2 }], cursor: 8 }),
    ).rejects.toMatchObject({ code: 'KEY_ROLLBACK' });
    await applySync(cache, { folders: [{ ...folder('f1', 'v1'), keyVersion: 3 }], cursor: 8 });
    await expect(cache.get('folder:f1')).resolves.toMatchObject({ keyVersion: 3 });
  });

  it('starts from the cached records when no versions were kept yet', async () => {
    const cache = await filledCache();
    await applySync(cache, { vaults: [{ ...vault('v2'), keyVersion: 4 }], cursor: 6 });
    await cache.delete('meta:keyVersions');
    await expect(
      applySync(cache, { vaults: [{ ...vault('v2'), keyVersion: 1 }], cursor: 7 }),
    ).rejects.toMatchObject({ code: 'KEY_ROLLBACK' });
  });
});

describe('syncOnce', () => {
  it('asks from "0" at first, then from the stored cursor, and reports what came', async () => {
    const service = fakeVaultService();
    const cache = await openCache(memoryStore(), vmk);
    const vaultKey = await service.addPersonalVault(vmk, 'v1', 'Home');
    await service.addFolder(vaultKey, 'f1', 'v1', 'Passwords');
    await expect(syncOnce(service.http, cache)).resolves.toEqual({
      reset: true,
      prefs: false,
      changed: 2,
    });
    service.setSealedPrefs('sealed');
    await expect(syncOnce(service.http, cache)).resolves.toMatchObject({ prefs: true });
    expect(service.log).toEqual(['GET /api/sync?since=0', 'GET /api/sync?since=2']);
  });

  it('percent-encodes the cursor', async () => {
    const service = fakeVaultService();
    const cache = await openCache(memoryStore(), vmk);
    await cache.put('meta:cursor', 'a b&c');
    await syncOnce(service.http, cache);
    expect(service.log).toEqual(['GET /api/sync?since=a%20b%26c']);
  });
});
