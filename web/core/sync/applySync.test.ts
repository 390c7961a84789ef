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
  (await cache.keys('')).filter((key) => key !== 'meta:cacheKey');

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
    const put = store.put;
    let writes = 0;
    store.put = async (key, value) => {
      if (++writes === 2) throw new Error('storage full');
      return put(key, value);
    };
    await expect(
      applySync(cache, { items: [item('i7', 'f1'), item('i8', 'f1')], cursor: 9 }),
    ).rejects.toThrow('storage full');
    store.put = put;
    await expect(cache.get('meta:cursor')).resolves.toBe('5');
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
