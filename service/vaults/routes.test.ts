import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createHttp, type CookieClient } from '../../web/core/api';
import { failureOf, signUp } from '../testing/accounts';
import { startTestService, type TestService } from '../testing/testService';

let service: TestService;
let ann: CookieClient;
let bo: CookieClient;
beforeAll(async () => {
  service = await startTestService();
  ann = (await signUp(service, 'ann@example.com')).http;
  bo = (await signUp(service, 'bo@example.com')).http;
});
afterAll(() => service.close());

const vault = (id: string) => ({
  id,
  kind: 'personal',
  encryptedName: `v1.name-${id}`,
  keyWrapped: `v1.key-${id}`,
});
const folder = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  wrappedFolderKey: `v1.fk-${id}`,
  encryptedName: `v1.fn-${id}`,
  vaultKeyVersion: 1,
  ...extra,
});
const item = (folderId: string, version: number, ciphertext = 'v1.n.c', keyVersion = 1) => ({
  folderId,
  ciphertext,
  version,
  keyVersion,
});

describe('vaults, folders and items', () => {
  beforeAll(async () => {
    await ann.post('/api/vaults', vault('ann-home'));
    await ann.post('/api/vaults/ann-home/folders', folder('ann-f1'));
    await ann.post('/api/vaults/ann-home/folders', folder('ann-f2', { parentId: 'ann-f1' }));
  });

  it('makes a personal vault and its folders for their owner', async () => {
    await expect(ann.post('/api/vaults', vault('ann-2'))).resolves.toEqual({
      id: 'ann-2',
      kind: 'personal',
      role: 'owner',
      keyVersion: 1,
    });
    await expect(ann.post('/api/vaults/ann-2/folders', folder('ann-2-f'))).resolves.toEqual({
      id: 'ann-2-f',
      keyVersion: 1,
    });
  });

  it('writes an item on the version it was based on, and refuses older ones', async () => {
    await expect(ann.put('/api/items/i1', item('ann-f1', 0, 'v1.first'))).resolves.toEqual({
      version: 1,
    });
    await expect(ann.put('/api/items/i1', item('ann-f1', 1, 'v1.second'))).resolves.toEqual({
      version: 2,
    });
    expect(await failureOf(ann.put('/api/items/i1', item('ann-f1', 1, 'v1.late')))).toMatchObject({
      status: 409,
      code: 'version_conflict',
    });
    expect(await failureOf(ann.put('/api/items/i1', item('ann-f1', 0, 'v1.again')))).toMatchObject({
      status: 409,
      code: 'item_exists',
    });
    expect(await failureOf(ann.put('/api/items/i1', item('ann-f1', 2, 'v1.x', 2)))).toMatchObject({
      status: 409,
      code: 'stale_key',
    });
    expect(await failureOf(ann.put('/api/items/gone', item('ann-f1', 3)))).toMatchObject({
      status: 404,
      code: 'not_found',
    });
    await expect(ann.get('/api/folders/ann-f1/items')).resolves.toEqual({
      access: 'write',
      keyVersion: 1,
      items: [{ id: 'i1', version: 2, ciphertext: 'v1.second' }],
    });
  });

  it('moves an item to another folder of the account by writing it there', async () => {
    await ann.put('/api/items/moving', item('ann-f1', 0));
    await expect(ann.put('/api/items/moving', item('ann-f2', 1))).resolves.toEqual({ version: 2 });
    const { items } = await ann.get<{ items: { id: string }[] }>('/api/folders/ann-f2/items');
    expect(items.map((entry) => entry.id)).toEqual(['moving']);
  });

  it('deletes items, then folders with what is under them', async () => {
    await ann.put('/api/items/doomed', item('ann-f2', 0));
    await expect(ann.del('/api/items/doomed')).resolves.toEqual({});
    expect(await failureOf(ann.del('/api/items/doomed'))).toMatchObject({ status: 404 });
    await ann.post('/api/vaults/ann-home/folders', folder('ann-f3'));
    await ann.post('/api/vaults/ann-home/folders', folder('ann-f3-sub', { parentId: 'ann-f3' }));
    await ann.put('/api/items/under', item('ann-f3-sub', 0));
    await expect(ann.del('/api/folders/ann-f3')).resolves.toEqual({});
    expect(await failureOf(ann.get('/api/folders/ann-f3-sub/items'))).toMatchObject({
      status: 404,
    });
    expect(await failureOf(ann.put('/api/items/under', item('ann-f1', 1)))).toMatchObject({
      status: 404,
    });
  });

  it.each([
    [
      'a vault of another kind',
      'POST',
      '/api/vaults',
      { ...vault('x'), kind: 'shared' },
      400,
      'bad_request',
    ],
    ['a vault id that is taken', 'POST', '/api/vaults', vault('ann-home'), 409, 'vault_exists'],
    [
      'a folder id that is taken',
      'POST',
      '/api/vaults/ann-home/folders',
      folder('ann-f1'),
      409,
      'folder_exists',
    ],
    [
      'a folder on an old vault key',
      'POST',
      '/api/vaults/ann-home/folders',
      folder('y', { vaultKeyVersion: 2 }),
      409,
      'stale_key',
    ],
    [
      'a parent in another vault',
      'POST',
      '/api/vaults/ann-2/folders',
      folder('z', { parentId: 'ann-f1' }),
      404,
      'not_found',
    ],
    ['an id with a slash', 'PUT', '/api/items/a%2Fb', item('ann-f1', 0), 400, 'bad_request'],
    ['a negative version', 'PUT', '/api/items/n', item('ann-f1', -1), 400, 'bad_request'],
    ['an empty ciphertext', 'PUT', '/api/items/n', item('ann-f1', 0, ''), 400, 'bad_request'],
  ])('refuses %s', async (_, method, path, body, status, code) => {
    const sent = method === 'POST' ? ann.post(path, body) : ann.put(path, body);
    expect(await failureOf(sent)).toMatchObject({ status, code });
  });

  it("keeps another account away from the first one's records", async () => {
    await ann.put('/api/items/secret', item('ann-f1', 0, 'v1.ann-only'));
    const refusals = await Promise.all([
      failureOf(bo.get('/api/folders/ann-f1/items')),
      failureOf(bo.put('/api/items/bo-new', item('ann-f1', 0))),
      failureOf(bo.put('/api/items/secret', item('ann-f1', 1, 'v1.bo'))),
      failureOf(bo.del('/api/items/secret')),
      failureOf(bo.post('/api/vaults/ann-home/folders', folder('bo-f'))),
      failureOf(bo.del('/api/folders/ann-f1')),
    ]);
    expect(refusals.map((error) => (error as { status: number }).status)).toEqual([
      404, 404, 404, 404, 404, 404,
    ]);

    // Bo's own folder cannot take over Ann's item id, whatever version it names.
    await bo.post('/api/vaults', vault('bo-home'));
    await bo.post('/api/vaults/bo-home/folders', folder('bo-f1'));
    expect(await failureOf(bo.put('/api/items/secret', item('bo-f1', 0)))).toMatchObject({
      status: 409,
      code: 'item_exists',
    });
    expect(await failureOf(bo.put('/api/items/secret', item('bo-f1', 1)))).toMatchObject({
      status: 404,
    });
    const { items } = await ann.get<{ items: { id: string; ciphertext: string }[] }>(
      '/api/folders/ann-f1/items',
    );
    expect(items.find((entry) => entry.id === 'secret')).toMatchObject({
      ciphertext: 'v1.ann-only',
    });

    const boSync = await bo.get<{ vaults: { id: string }[]; folders: unknown[]; items: unknown[] }>(
      '/api/sync?since=0',
    );
    expect(boSync.vaults.map((entry) => entry.id)).toEqual(['bo-home']);
    expect(boSync.items).toEqual([]);
  });

  it('answers only signed-in callers', async () => {
    const stranger = createHttp({ base: service.url });
    const refusals = await Promise.all(
      [
        stranger.get('/api/sync?since=0'),
        stranger.put('/api/items/x', item('ann-f1', 0)),
        stranger.get('/api/me/prefs'),
      ].map(failureOf),
    );
    expect(refusals).toEqual(
      Array(3).fill(expect.objectContaining({ status: 401, code: 'not_signed_in' })),
    );
  });
});

describe('preferences', () => {
  it('keeps each account its own sealed preferences', async () => {
    await expect(ann.get('/api/me/prefs')).resolves.toEqual({});
    await ann.put('/api/me/prefs', { sealedPrefs: 'v1.ann-prefs' });
    await expect(ann.get('/api/me/prefs')).resolves.toEqual({ sealedPrefs: 'v1.ann-prefs' });
    await expect(bo.get('/api/me/prefs')).resolves.toEqual({});
    expect(
      await failureOf(ann.put('/api/me/prefs', { sealedPrefs: 'x'.repeat(40_000) })),
    ).toMatchObject({ status: 400 });
  });
});
