import { beforeAll, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api';
import { memoryStore, openCache } from '../cache';
import { decryptJson, randomKey, type Bytes } from '../crypto';
import { normaliseItem } from '../items';
import { flushOutbox, type FolderKey } from './flush';
import { enqueueOutbox, readOutbox, type OutboxChange, type OutboxPut } from './outbox';
import { fakeVaultService } from './testing';

let vmk: Bytes;
beforeAll(async () => {
  vmk = await randomKey();
});

const login = (title: string, username = 'ann') =>
  normaliseItem({ v: 2, type: 'login', title, fields: { username } });
const put = (itemId: string, value: unknown, baseVersion = 0, baseValue?: unknown): OutboxPut => ({
  op: 'put',
  itemId,
  folderId: 'f1',
  value,
  baseVersion,
  ...(baseValue === undefined ? {} : { baseValue }),
});

async function setup() {
  const service = fakeVaultService();
  const cache = await openCache(memoryStore(), vmk);
  const vaultKey = await service.addPersonalVault(vmk, 'v1', 'Home');
  const folderKey = await service.addFolder(vaultKey, 'f1', 'v1', 'Passwords');
  const folder: FolderKey = { id: 'f1', key: folderKey, keyVersion: 1 };
  const ids = ['copy-1', 'copy-2'];
  const refresh = vi.fn(async () => {});
  const getFolder = vi.fn(async (id: string) => (id === 'f1' ? folder : undefined));
  const options = {
    http: service.http,
    cache,
    getFolder,
    refresh,
    newId: () => ids.shift()!,
    now: () => Date.UTC(2030, 2, 5, 12),
  };
  const serverValue = async (id: string) =>
    decryptJson(folderKey, id, service.items.get(id)!.ciphertext);
  const queue = async (...changes: OutboxChange[]) => {
    for (const change of changes) await enqueueOutbox(cache, change);
  };
  const waiting = async () => (await readOutbox(cache)).map((entry) => entry.itemId);
  return {
    service,
    cache,
    folder,
    folderKey,
    options,
    refresh,
    getFolder,
    serverValue,
    queue,
    waiting,
    flush: () => flushOutbox(options),
  };
}

describe('flushOutbox', () => {
  it('sends puts and deletes in order and keeps the written records', async () => {
    const { service, cache, folderKey, queue, flush, serverValue, waiting } = await setup();
    await service.addItem(folderKey, 'old', 'f1', login('Old'));
    await queue(
      put('a', login('Bank')),
      { op: 'delete', itemId: 'old' },
      { op: 'delete', itemId: 'never-there' },
    );
    await expect(flush()).resolves.toEqual({ sent: 3, conflicts: [], failed: [] });
    expect(service.log).toEqual([
      'PUT /api/items/a',
      'DELETE /api/items/old',
      'DELETE /api/items/never-there',
    ]);
    await expect(serverValue('a')).resolves.toEqual(login('Bank'));
    await expect(cache.get('item:a')).resolves.toMatchObject({
      id: 'a',
      folderId: 'f1',
      version: 1,
    });
    expect(service.items.has('old')).toBe(false);
    expect(await waiting()).toEqual([]);
  });

  it.each([
    ['a busy service', new ApiError(503, 'http_503')],
    ['too many requests', new ApiError(429, 'rate_limited')],
    ['no answer', new ApiError(0, 'offline')],
    ['an ended session', new ApiError(401, 'signed_out')],
  ])('stops at %s on the second entry and keeps it and every later one', async (_, failure) => {
    const { service, queue, flush, waiting } = await setup();
    await queue(put('a', login('A')), put('b', login('B')), put('c', login('C')));
    service.intercept((_, path) => {
      if (path === '/api/items/b') throw failure;
    });
    await expect(flush()).resolves.toEqual({
      sent: 1,
      conflicts: [],
      failed: [],
      stopped: failure,
    });
    expect(await waiting()).toEqual(['b', 'c']);
    service.intercept(undefined);
    await expect(flush()).resolves.toMatchObject({ sent: 2 });
  });

  it('drops a refused entry, reports it and goes on', async () => {
    const { service, queue, flush, waiting } = await setup();
    await queue(
      put('a', login('A')),
      { ...put('b', login('B')), folderId: 'gone' },
      put('c', login('C')),
    );
    service.intercept((_, path) => {
      if (path === '/api/items/a') throw new ApiError(403, 'read_only');
    });
    await expect(flush()).resolves.toEqual({
      sent: 1,
      conflicts: [],
      failed: [
        { itemId: 'a', code: 'read_only' },
        { itemId: 'b', code: 'not_found' },
      ],
    });
    expect(await waiting()).toEqual([]);
  });

  it.each([
    ['a closed vault', new ApiError(423, 'vault_closed')],
    ['a locked vault', new ApiError(423, 'vault_locked')],
    ['a refused vault password', new ApiError(403, 'wrong_vault_password')],
  ])('keeps a change for %s queued while later ones are sent', async (_, failure) => {
    const { getFolder, queue, flush, waiting, folder } = await setup();
    getFolder.mockImplementation(async (id) => {
      if (id === 'locked') throw failure;
      return folder;
    });
    await queue({ ...put('a', login('A')), folderId: 'locked' }, put('b', login('B')));
    await expect(flush()).resolves.toEqual({ sent: 1, conflicts: [], failed: [] });
    expect(await waiting()).toEqual(['a']);
  });

  it('writes on the service version when only the version moved', async () => {
    const { service, folderKey, queue, flush, serverValue } = await setup();
    await service.addItem(folderKey, 'a', 'f1', login('Bank'), 4);
    await queue(put('a', login('Bank', 'new name'), 2, login('Bank')));
    await expect(flush()).resolves.toEqual({ sent: 1, conflicts: [], failed: [] });
    await expect(serverValue('a')).resolves.toEqual(login('Bank', 'new name'));
    expect(service.items.get('a')!.version).toBe(5);
  });

  it('takes a change that the service already holds as sent', async () => {
    const { service, folderKey, queue, flush } = await setup();
    await service.addItem(folderKey, 'a', 'f1', login('Bank', 'same'), 4);
    await queue(put('a', login('Bank', 'same'), 2, login('Bank')));
    await expect(flush()).resolves.toEqual({ sent: 1, conflicts: [], failed: [] });
    expect(service.log).toEqual(['PUT /api/items/a', 'GET /api/folders/f1/items']);
  });

  it.each([
    [
      'someone else changed the item',
      4,
      login('Bank', 'theirs'),
      put('a', login('Bank', 'mine'), 2, login('Bank')),
    ],
    ['the new id was taken', 1, login('Bank', 'theirs'), put('a', login('Bank', 'mine'))],
  ])('keeps a conflict copy when %s', async (_, version, theirs, change) => {
    const { service, folderKey, queue, flush, serverValue, waiting } = await setup();
    await service.addItem(folderKey, 'a', 'f1', theirs, version);
    await queue(change);
    await expect(flush()).resolves.toEqual({
      sent: 1,
      conflicts: [{ itemId: 'a', copyId: 'copy-1' }],
      failed: [],
    });
    await expect(serverValue('a')).resolves.toEqual(theirs);
    await expect(serverValue('copy-1')).resolves.toMatchObject({
      title: 'Bank (conflict 5 Mar)',
      fields: { username: 'mine' },
    });
    expect(await waiting()).toEqual([]);
  });

  it('gives up merging after three rounds of moving versions', async () => {
    const { service, folderKey, queue, flush } = await setup();
    await service.addItem(folderKey, 'a', 'f1', login('Bank'), 4);
    service.intercept((method, path) => {
      if (method === 'PUT' && path === '/api/items/a') throw new ApiError(409, 'version_conflict');
    });
    await queue(put('a', login('Bank', 'mine'), 2, login('Bank')));
    await expect(flush()).resolves.toMatchObject({
      conflicts: [{ itemId: 'a', copyId: 'copy-1' }],
    });
    expect(service.log.filter((line) => line === 'PUT /api/items/a')).toHaveLength(4);
  });

  it('synchronises once after a stale folder key and tries again; a second stale answer is final', async () => {
    const { service, refresh, queue, flush } = await setup();
    let stale = 1;
    service.intercept((method) => {
      if (method === 'PUT' && stale-- > 0) throw new ApiError(409, 'stale_key');
    });
    await queue(put('a', login('A')));
    await expect(flush()).resolves.toEqual({ sent: 1, conflicts: [], failed: [] });
    expect(refresh).toHaveBeenCalledTimes(1);

    stale = 2;
    await queue(put('b', login('B')));
    await expect(flush()).resolves.toEqual({
      sent: 0,
      conflicts: [],
      failed: [{ itemId: 'b', code: 'stale_key' }],
    });
    expect(refresh).toHaveBeenCalledTimes(2);
  });

  it('keeps an entry edited while it was being sent, based on what was written', async () => {
    const { service, cache, queue, flush, serverValue } = await setup();
    await queue(put('a', login('First')));
    service.intercept(async (method) => {
      if (method === 'PUT') await enqueueOutbox(cache, put('a', login('Second')));
    });
    await expect(flush()).resolves.toMatchObject({ sent: 1 });
    expect(await readOutbox(cache)).toMatchObject([
      { itemId: 'a', rev: 1, baseVersion: 1, baseValue: login('First'), value: login('Second') },
    ]);
    service.intercept(undefined);
    await expect(flush()).resolves.toEqual({ sent: 1, conflicts: [], failed: [] });
    await expect(serverValue('a')).resolves.toEqual(login('Second'));
  });

  it('sends a delete made while the put was being sent', async () => {
    const { service, cache, queue, flush, waiting } = await setup();
    await queue(put('a', login('First')));
    service.intercept(async (method) => {
      if (method === 'PUT') await enqueueOutbox(cache, { op: 'delete', itemId: 'a' });
    });
    await flush();
    expect(await readOutbox(cache)).toMatchObject([{ op: 'delete', itemId: 'a' }]);
    service.intercept(undefined);
    await flush();
    expect(service.items.has('a')).toBe(false);
    expect(await waiting()).toEqual([]);
  });
});
