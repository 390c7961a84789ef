import { beforeAll, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api';
import { memoryStore } from '../cache';
import {
  AD_LABELS,
  decryptJson,
  encryptJson,
  newBoxKeyPair,
  randomKey,
  type BoxKeyPair,
  type Bytes,
} from '../crypto';
import { fastKdf, weak } from '../crypto/testing';
import { normaliseItem } from '../items';
import { fakeVaultService } from '../sync/testing';
import { createVaultClient, type NewFolder, type VaultClientOptions } from './vaultClient';

let vmk: Bytes;
let keyPair: BoxKeyPair;
beforeAll(async () => {
  vmk = await randomKey();
  keyPair = await newBoxKeyPair();
});

const login = (title: string, username = 'ann', uri?: string) =>
  normaliseItem({
    v: 2,
    type: 'login',
    title,
    fields: { username },
    uris: uri ? [{ uri, match: 'domain' }] : [],
  });
const failureOf = (promise: Promise<unknown>) =>
  promise.then(
    () => 'no failure',
    (error: unknown) => error,
  );
const titles = (items: readonly { value: { title: string } }[]) =>
  items.map((item) => item.value.title);

/**
 * An account with a personal vault "Home" (folders "Passwords" and "Cards"),
 * a vault "Work" shared with it as a member, and a folder shared to it
 * read-only ("Family") and one with fill access ("Logins").
 */
async function account() {
  const service = fakeVaultService();
  const home = await service.addPersonalVault(vmk, 'home', 'Home');
  const passwords = await service.addFolder(home, 'passwords', 'home', 'Passwords');
  await service.addFolder(home, 'cards', 'home', 'Cards', 'folder');
  const work = await service.addSharedVault(keyPair.publicKey, 'work', 'Work');
  const workFolder = await service.addFolder(work, 'work-folder', 'work', 'Team');
  const family = await service.addSharedFolder(keyPair.publicKey, 'family', 'Family', 'read');
  await service.addSharedFolder(keyPair.publicKey, 'logins', 'Logins', 'fill');
  await service.addItem(
    passwords,
    'bank',
    'passwords',
    login('Bank', 'ann', 'https://bank.example'),
  );
  await service.addItem(
    passwords,
    'mail',
    'passwords',
    login('Mail', 'ann.b', 'https://mail.example'),
  );
  await service.addItem(workFolder, 'wiki', 'work-folder', login('Wiki'));
  await service.addItem(family, 'tv', 'family', login('TV', 'family', 'https://bank.example/tv'));
  service.items.set('broken', {
    id: 'broken',
    folderId: 'passwords',
    version: 1,
    ciphertext: 'v1.AAAA.AAAA',
  });
  return { service, keys: { home, passwords, work, family } };
}

async function clientOf(
  service: ReturnType<typeof fakeVaultService>,
  options: Partial<VaultClientOptions> = {},
) {
  let time = Date.UTC(2030, 2, 5, 12);
  let ids = 0;
  const onChange = vi.fn();
  const onFlush = vi.fn();
  const onAllClosed = vi.fn();
  const client = await createVaultClient({
    http: service.http,
    store: memoryStore(),
    vmk,
    keyPair,
    now: () => time,
    newId: () => `new-${++ids}`,
    onChange,
    onFlush,
    onAllClosed,
    kdfOptions: weak,
    ...options,
  });
  return {
    client,
    onChange,
    onFlush,
    onAllClosed,
    advanceMinutes(minutes: number) {
      time += minutes * 60_000;
    },
  };
}

async function syncedClient(options: Partial<VaultClientOptions> = {}) {
  const { service, keys } = await account();
  const made = await clientOf(service, options);
  await made.client.sync();
  return { service, keys, ...made };
}

/** Lets the all-closed notice, sent in a later turn, arrive. */
const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the decrypted view', () => {
  it('opens the personal vault and shows the units with their names', async () => {
    const { client } = await syncedClient();
    expect(client.units.map(({ id, kind, closed, name }) => [id, kind, closed, name])).toEqual([
      ['home', 'personal', false, 'Home'],
      ['work', 'shared', true, 'Work'],
      ['shared', 'group', true, ''],
    ]);
    expect(client.vaults.map(({ id, name, closed }) => [id, name, closed === true])).toEqual([
      ['home', 'Home', false],
      ['work', 'Work', true],
    ]);
    expect(
      client.folders.map(({ id, name, kind, access, via }) => [id, name, kind, access, via]),
    ).toEqual([
      ['cards', 'Cards', 'folder', 'write', 'vault'],
      ['passwords', 'Passwords', 'list', 'write', 'vault'],
    ]);
    expect(client.items().map((item) => [item.id, item.value.title, item.error])).toEqual([
      ['bank', 'Bank', undefined],
      ['broken', '', 'unreadable'],
      ['mail', 'Mail', undefined],
    ]);
  });

  it('shows the other units once opened, shared folders with their access', async () => {
    const { client } = await syncedClient();
    await client.openUnit('work', { vmk });
    await client.openUnit('shared', { vmk });
    expect(
      client.folders
        .filter((folder) => folder.via === 'share')
        .map(({ id, name, access, sharedBy }) => [id, name, access, sharedBy]),
    ).toEqual([
      ['family', 'Family', 'read', 'bo@example.com'],
      ['logins', 'Logins', 'fill', 'bo@example.com'],
    ]);
    expect(titles(client.items())).toEqual(['Bank', '', 'Mail', 'TV', 'Wiki']);
  });

  it('searches titles, usernames and addresses in any case and marks the units used', async () => {
    const { client, advanceMinutes } = await syncedClient();
    await client.openUnit('shared', { vmk });
    expect(titles(client.search('  BANK '))).toEqual(['Bank', 'TV']);
    expect(titles(client.search('ann.b'))).toEqual(['Mail']);
    expect(client.search('')).toHaveLength(4);
    advanceMinutes(14);
    client.search('mail');
    advanceMinutes(14);
    await expect(client.lockTick()).resolves.toEqual({ closed: ['shared'], allClosed: false });
  });

  it('matches a page best first and leaves unreadable items out', async () => {
    const { client } = await syncedClient();
    await client.openUnit('shared', { vmk });
    expect(
      client.matchTiers('https://bank.example/login').map(({ it, tier }) => [it.value.title, tier]),
    ).toEqual([
      ['Bank', 'host'],
      ['TV', 'host'],
    ]);
    expect(titles(client.match('https://nothing.example'))).toEqual([]);
  });

  it('keeps reading from the cache while offline', async () => {
    const { client, service } = await syncedClient();
    service.intercept(() => {
      throw new ApiError(0, 'offline');
    });
    await expect(client.sync()).resolves.toMatchObject({ online: false });
    expect(client.online).toBe(false);
    expect(titles(client.items())).toContain('Bank');
  });

  it.each([
    ['a locked vault', new ApiError(423, 'vault_locked')],
    ['a refused vault password', new ApiError(403, 'wrong_vault_password')],
    ['a broken service', new ApiError(503, 'http_503')],
  ])('reports %s from a synchronisation as itself, not as offline', async (_, failure) => {
    const { client, service } = await syncedClient();
    service.intercept(() => {
      throw failure;
    });
    await expect(client.sync()).rejects.toBe(failure);
    expect(client.online).toBe(true);
    expect(titles(client.items())).toContain('Bank');
  });

  it.each([
    ['no answer', new ApiError(0, 'offline'), { online: false, sent: 1 }],
    ['a locked vault', new ApiError(423, 'vault_locked'), { online: true, sent: 1 }],
    [
      'a refused vault password',
      new ApiError(403, 'wrong_vault_password'),
      { online: true, sent: 1 },
    ],
  ])('keeps a change refused for %s queued', async (_, failure, expected) => {
    const { client, service } = await syncedClient();
    service.intercept((method, path) => {
      if (method === 'PUT' && path === '/api/items/bank') throw failure;
    });
    await client.save({ id: 'mail', value: login('Mail', 'new') });
    await client.save({ id: 'bank', value: login('Bank', 'new') });
    await expect(client.sync()).resolves.toMatchObject({ ...expected, failed: [] });
    expect(client.online).toBe(expected.online);
    expect(client.item('bank')).toMatchObject({ pending: true });
  });

  it('limits a scoped client to "shared" and the named personal vaults', async () => {
    const { service } = await account();
    await service.addPersonalVault(vmk, 'codes', 'Authenticator');
    const { client } = await clientOf(service, { scope: { vaultName: 'Authenticator' } });
    await client.sync();
    expect(client.units.map((unit) => [unit.id, unit.closed])).toEqual([
      ['codes', false],
      ['shared', true],
    ]);
    expect(client.vaults.map((vault) => vault.id)).toEqual(['codes']);
    expect(client.items()).toEqual([]);
    await expect(client.openUnit('home', { vmk })).resolves.toMatchObject({ ok: false, wrong: 0 });
  });
});

describe('changes', () => {
  it('shows a saved change at once as pending and sends it', async () => {
    const { client, service, keys, onChange, onFlush } = await syncedClient();
    service.intercept(() => {
      throw new ApiError(0, 'offline');
    });
    await client.save({ id: 'bank', value: login('Bank', 'new') });
    const id = await client.save({
      folderId: 'cards',
      value: { v: 2, type: 'card', title: 'Visa' },
    });
    expect(id).toBe('new-1');
    expect(client.pendingCount).toBe(2);
    expect(client.item('bank')).toMatchObject({
      version: 1,
      pending: true,
      value: { fields: { username: 'new' }, updatedAt: '2030-03-05T12:00:00.000Z' },
    });
    expect(client.item('new-1')).toMatchObject({ folderId: 'cards', version: 0, pending: true });
    expect(onChange).toHaveBeenCalled();

    service.intercept(undefined);
    await expect(client.sync()).resolves.toEqual({
      online: true,
      sent: 2,
      conflicts: [],
      failed: [],
    });
    expect(onFlush).toHaveBeenCalledWith({ sent: 2, conflicts: [], failed: [] });
    expect(client.pendingCount).toBe(0);
    expect(client.item('bank')).toMatchObject({
      version: 2,
      value: { fields: { username: 'new' } },
    });
    expect(client.item('bank')!.pending).toBeUndefined();
    await expect(
      decryptJson(keys.passwords, 'bank', service.items.get('bank')!.ciphertext),
    ).resolves.toMatchObject({ fields: { username: 'new' } });
  });

  it('removes an item from the view at once and from the service', async () => {
    const { client, service } = await syncedClient();
    await client.remove('mail');
    expect(titles(client.items())).toEqual(['Bank', '']);
    await client.sync();
    expect(service.items.has('mail')).toBe(false);
    expect(client.pendingCount).toBe(0);
  });

  it.each([
    ['into a read-only shared folder', { folderId: 'family', value: login('X') }, 403, 'read_only'],
    ['into an unknown folder', { folderId: 'nowhere', value: login('X') }, 404, 'not_found'],
    ['of an item saved by a newer app', { id: 'newer', value: login('X') }, 409, 'newer_item'],
    [
      'of a value from a newer app',
      { folderId: 'passwords', value: { v: 3, title: 'X' } },
      409,
      'newer_item',
    ],
  ])('refuses a save %s and queues nothing', async (_, change, status, code) => {
    const { client, service, keys } = await syncedClient();
    await service.addItem(keys.passwords, 'newer', 'passwords', {
      v: 3,
      type: 'login',
      title: 'Future',
    });
    await client.openUnit('shared', { vmk });
    await client.sync();
    await expect(failureOf(client.save(change))).resolves.toMatchObject({ status, code });
    await expect(failureOf(client.remove('tv'))).resolves.toMatchObject({
      status: 403,
      code: 'read_only',
    });
    expect(client.pendingCount).toBe(0);
  });

  it('queues a save into a fill-only folder and lets the service decide', async () => {
    const { client, onFlush } = await syncedClient();
    await client.openUnit('shared', { vmk });
    await client.save({ folderId: 'logins', value: login('Shop') });
    await client.sync();
    expect(onFlush).toHaveBeenCalledWith({
      sent: 0,
      conflicts: [],
      failed: [{ itemId: 'new-1', code: 'read_only' }],
    });
  });

  it('runs one synchronisation with two passes for two calls made together', async () => {
    const { client, service } = await syncedClient();
    service.log.length = 0;
    const [first, second] = [client.sync(), client.sync()];
    expect(second).toBe(first);
    await expect(first).resolves.toEqual({ online: true, sent: 0, conflicts: [], failed: [] });
    expect(service.log.filter((line) => line.startsWith('GET /api/sync'))).toHaveLength(2);
    await client.sync();
    expect(service.log.filter((line) => line.startsWith('GET /api/sync'))).toHaveLength(3);
  });

  it('sends a change saved during a run in that run', async () => {
    const { client, service } = await syncedClient();
    let saved = false;
    service.intercept(async (_, path) => {
      if (path.startsWith('/api/sync') && !saved) {
        saved = true;
        await client.save({ id: 'mail', value: login('Mail', 'during') });
      }
    });
    await expect(client.sync()).resolves.toMatchObject({ sent: 1 });
    expect(client.pendingCount).toBe(0);
  });
});

describe('vaults with a vault password', () => {
  async function lockedAccount() {
    const { service } = await account();
    await service.addLockedVault(vmk, 'safe', 'Safe', 'open sesame', fastKdf, weak);
    const made = await clientOf(service);
    await made.client.sync();
    return { service, ...made };
  }

  it('stays closed at unlock and asks for its password without counting', async () => {
    const { client } = await lockedAccount();
    expect(client.units.find((unit) => unit.id === 'safe')).toMatchObject({
      closed: true,
      locked: true,
      name: 'Safe',
    });
    await expect(client.openUnit('safe', { vmk })).resolves.toEqual({
      ok: false,
      needsVaultPassword: true,
      wrong: 0,
      lockAll: false,
    });
    await expect(client.openUnit('safe', { password: 'wrong' })).resolves.toEqual({
      ok: false,
      wrong: 1,
      lockAll: false,
    });
    await expect(client.openUnit('safe', { password: 'open sesame' })).resolves.toEqual({
      ok: true,
      wrong: 0,
      lockAll: false,
    });
    expect(client.vaultKey('safe')).toBeInstanceOf(Uint8Array);
    expect(client.vaults.find((vault) => vault.id === 'safe')).toMatchObject({
      name: 'Safe',
      locked: true,
    });
    await client.closeUnit('safe');
    expect(client.vaultKey('safe')).toBeUndefined();
  });

  it('keeps a change for it queued while closed and sends the others', async () => {
    const { client, service } = await lockedAccount();
    await client.openUnit('safe', { password: 'open sesame' });
    await client.createFolder({ vaultId: 'safe', name: 'Keys' });
    service.intercept(() => {
      throw new ApiError(0, 'offline');
    });
    await client.save({ folderId: 'new-1', value: login('Door') });
    await client.save({ id: 'bank', value: login('Bank', 'offline edit') });
    await client.closeUnit('safe');
    service.intercept(undefined);
    await expect(client.sync()).resolves.toMatchObject({ sent: 1, failed: [] });
    expect(client.pendingCount).toBe(1);
    await client.openUnit('safe', { password: 'open sesame' });
    await expect(client.sync()).resolves.toMatchObject({ sent: 1 });
    expect(titles(client.items())).toContain('Door');
  });
});

describe('unit locks of the client', () => {
  it('closes every unit after five wrong proofs and says so once', async () => {
    const { client, onAllClosed } = await syncedClient();
    const wrongKey = await randomKey();
    const answers = [];
    for (let attempt = 0; attempt < 5; attempt++)
      answers.push(await client.openUnit('work', { vmk: wrongKey }));
    expect(answers.map((answer) => [answer.wrong, answer.lockAll])).toEqual([
      [1, false],
      [2, false],
      [3, false],
      [4, false],
      [5, true],
    ]);
    expect(client.units.every((unit) => unit.closed)).toBe(true);
    expect(client.items()).toEqual([]);
    await nextTurn();
    expect(onAllClosed).toHaveBeenCalledTimes(1);
    await client.openUnit('home', { vmk });
    expect(titles(client.items())).toContain('Bank');
  });

  it('closes units whose lock time ran out and restores from a snapshot', async () => {
    const { client, service, onAllClosed, advanceMinutes } = await syncedClient({
      lockMinutes: 10,
    });
    advanceMinutes(10);
    await expect(client.lockTick()).resolves.toEqual({ closed: ['home'], allClosed: true });
    await nextTurn();
    expect(onAllClosed).toHaveBeenCalledTimes(1);
    await client.lockTick();
    await nextTurn();
    expect(onAllClosed).toHaveBeenCalledTimes(1);

    await client.openUnit('work', { vmk });
    const snapshot = client.locks.snapshot();
    const restored = await clientOf(service, { restore: snapshot, store: memoryStore() });
    await restored.client.sync();
    expect(restored.client.units.filter((unit) => !unit.closed).map((unit) => unit.id)).toEqual([
      'work',
    ]);
  });

  it('opens every unit without a vault password in always-open mode', async () => {
    const { client, advanceMinutes } = await syncedClient({ alwaysOpen: true });
    expect(client.units.every((unit) => !unit.closed)).toBe(true);
    advanceMinutes(100_000);
    await expect(client.lockTick()).resolves.toEqual({ closed: [], allClosed: false });
  });

  it('says that everything is closed when no unit could open at creation', async () => {
    const service = fakeVaultService();
    await service.addLockedVault(vmk, 'safe', 'Safe', 'pw', fastKdf, weak);
    const { client, onAllClosed } = await clientOf(service);
    await client.sync();
    await nextTurn();
    expect(onAllClosed).toHaveBeenCalledTimes(1);
  });
});

describe('folders', () => {
  it.each<[string, NewFolder & { open?: boolean }, number, string]>([
    ['an empty name', { vaultId: 'home', name: '   ' }, 400, 'bad_request'],
    ['a name of 201 characters', { vaultId: 'home', name: 'x'.repeat(201) }, 400, 'bad_request'],
    ['a shared folder as parent', { name: 'Sub', parentId: 'family' }, 404, 'not_found'],
    ['a closed vault', { vaultId: 'work', name: 'New' }, 404, 'not_found'],
    [
      'a shared vault the account does not own',
      { vaultId: 'work', name: 'New', open: true },
      403,
      'read_only',
    ],
  ])('refuses a folder in %s', async (_, { open, ...folder }, status, code) => {
    const { client } = await syncedClient();
    await client.openUnit('shared', { vmk });
    if (open) await client.openUnit('work', { vmk });
    await expect(failureOf(client.createFolder(folder))).resolves.toMatchObject({ status, code });
  });

  it('makes a folder, under a parent too, and deletes it', async () => {
    const { client, service } = await syncedClient();
    await expect(
      client.createFolder({ vaultId: 'home', name: ' Travel ', kind: 'folder' }),
    ).resolves.toBe('new-1');
    await client.createFolder({ name: 'Visas', parentId: 'new-1' });
    expect(
      client.folders
        .filter((folder) => folder.id.startsWith('new-'))
        .map(({ name, kind, parentId }) => [name, kind, parentId]),
    ).toEqual([
      ['Travel', 'folder', null],
      ['Visas', 'list', 'new-1'],
    ]);
    await client.deleteFolder('new-2');
    await client.deleteFolder('new-2');
    expect(service.folders.has('new-2')).toBe(false);
  });

  it('makes a base list once: the vault and its top folder of that name', async () => {
    const { client, service } = await syncedClient();
    const listId = await client.ensureBaseList('Authenticator');
    const vault = client.vaults.find((candidate) => candidate.name === 'Authenticator');
    expect(vault).toMatchObject({ id: 'new-1', kind: 'personal', role: 'owner' });
    expect(vault!.key).toBeInstanceOf(Uint8Array);
    expect(client.folders.find((folder) => folder.id === listId)).toMatchObject({
      name: 'Authenticator',
      parentId: null,
    });
    const posts = service.log.filter((line) => line.startsWith('POST')).length;
    await expect(client.ensureBaseList('Authenticator')).resolves.toBe(listId);
    expect(service.log.filter((line) => line.startsWith('POST'))).toHaveLength(posts);
  });

  it('never makes a second vault of the name of a closed one', async () => {
    const { client } = await syncedClient();
    await client.closeUnit('home');
    await expect(failureOf(client.ensureBaseList('Home'))).resolves.toMatchObject({
      status: 423,
      code: 'vault_closed',
    });
    expect(client.vaults.filter((vault) => vault.name === 'Home')).toHaveLength(1);
  });
});

describe('preferences of the client', () => {
  const sealed = (prefs: unknown) => encryptJson(vmk, AD_LABELS.preferences, prefs);
  const stored = async (service: ReturnType<typeof fakeVaultService>) =>
    decryptJson(vmk, AD_LABELS.preferences, service.sealedPrefs!);

  it('reads them at the first run and when the service says they changed', async () => {
    const { service } = await account();
    service.setSealedPrefs(
      await sealed({ v: 1, units: { work: { lockMinutes: 5, openOnUnlock: true } } }),
    );
    const { client } = await clientOf(service);
    await client.sync();
    expect(client.locks.settingsFor('work')).toEqual({ lockMinutes: 5, openOnUnlock: true });
    service.setSealedPrefs(await sealed({ v: 1, units: {} }));
    await client.sync();
    expect(client.locks.settingsFor('work')).toEqual({ lockMinutes: 15, openOnUnlock: false });
  });

  it('keeps the settings of units it does not know before its first run, and drops gone ones after', async () => {
    const { service } = await account();
    const other = { lockMinutes: 30, openOnUnlock: true };
    service.setSealedPrefs(await sealed({ v: 1, units: { gone: other, work: other } }));
    const { client } = await clientOf(service, {
      prefs: { v: 1, units: { gone: other, work: other } },
    });
    await client.savePrefs({
      v: 1,
      units: { ...client.locks.prefs.units, home: { lockMinutes: 20, openOnUnlock: true } },
    });
    await expect(stored(service)).resolves.toMatchObject({
      units: { gone: other, work: other, home: { lockMinutes: 20 } },
    });
    await client.sync();
    await client.savePrefs({ v: 1, units: client.locks.prefs.units });
    await expect(stored(service)).resolves.toEqual({
      v: 1,
      units: { work: other, home: { lockMinutes: 20, openOnUnlock: true } },
    });
  });

  it('keeps the fill choices and pictures on the service when saving lock settings', async () => {
    const { service, client } = await syncedClient();
    const fill = { 'bank.example': { id: 'bank', auto: true, t: 5 } };
    service.setSealedPrefs(await sealed({ v: 1, units: {}, fill, art: { home: 'vault-03-gold' } }));
    await client.savePrefs({ v: 1, units: { home: { lockMinutes: 9, openOnUnlock: true } } });
    await expect(stored(service)).resolves.toEqual({
      v: 1,
      units: { home: { lockMinutes: 9, openOnUnlock: true } },
      fill,
      art: { home: 'vault-03-gold' },
    });
  });

  it('sets a unit picture, and never over unreadable preferences', async () => {
    const { service, client } = await syncedClient();
    await client.setVaultArt('home', 'vault-05-ruby');
    await expect(stored(service)).resolves.toEqual({
      v: 1,
      units: {},
      art: { home: 'vault-05-ruby' },
    });
    await client.setVaultArt('home');
    await expect(stored(service)).resolves.toEqual({ v: 1, units: {} });
    service.setSealedPrefs(
      await encryptJson(await randomKey(), AD_LABELS.preferences, { v: 1, units: {} }),
    );
    await expect(failureOf(client.setVaultArt('home', 'vault-05-ruby'))).resolves.toMatchObject({
      code: 'prefs_unreadable',
    });
  });
});

describe('wipe', () => {
  it('clears the store, cache key included', async () => {
    const store = memoryStore();
    const { client } = await syncedClient({ store });
    expect(store.size).toBeGreaterThan(1);
    await client.wipe();
    expect(store.size).toBe(0);
  });
});
