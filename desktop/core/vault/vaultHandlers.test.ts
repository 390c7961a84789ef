import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildOtpauth } from '../../../web/core/otp';
import { migrationLink, writeBytes, writeVarint } from '../../../web/core/otp/testing';
import { accountWithKeys, addDevice } from '../../../service/testing/devices';
import { startTestService, type TestService } from '../../../service/testing/testService';
import { login, signedInCore, withSharedFolder } from '../testing';

let service: TestService;
let emails = 0;
const email = () => `lists${++emails}@example.com`;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

async function unlockedCore() {
  const made = await signedInCore({ service, email: email() });
  const open = await made.core.ensureOpen();
  return { ...made, client: open.client };
}

const ok = <T>(reply: { ok: boolean; value?: unknown; error?: unknown }): T => {
  expect(reply).toMatchObject({ ok: true });
  return reply.value as T;
};

describe('password lists', () => {
  it('makes the default list on first use and lists it first', async () => {
    const { core, client } = await unlockedCore();
    const homeId = await client.ensureBaseList('Home');
    const lists = ok<{ id: string; name: string; isDefault: boolean }[]>(
      await core.handle({ type: 'folders' }),
    );
    expect(lists[0]).toMatchObject({ name: 'Passwords', own: 'Passwords', isDefault: true });
    expect(lists.map((list) => list.id)).toContain(homeId);

    const made = ok<{ id: string; folders: { id: string; name: string }[] }>(
      await core.handle({ type: 'folderCreate', name: 'Work', parentId: lists[0]!.id }),
    );
    expect(made.folders.find((list) => list.id === made.id)?.name).toBe('Passwords › Work');
  });

  it('saves a new login into the default list, and an empty uri saves none', async () => {
    const { core, client } = await unlockedCore();
    const mail = { type: 'itemSave', title: ' Mail ', username: 'ann', password: 'pw' };
    expect(await core.handle(mail)).toEqual({
      ok: false,
      error: { status: 409, code: 'no_folder' },
    });
    ok(await core.handle({ type: 'folders' }));
    const id = ok<string>(await core.handle(mail));
    const saved = client.item(id)!;
    expect(saved.value).toMatchObject({
      title: 'Mail',
      fields: { username: 'ann', password: 'pw', notes: '' },
      uris: [],
    });
    expect(client.folders.find((folder) => folder.id === saved.folderId)?.name).toBe('Passwords');
    expect(await core.handle({ type: 'itemSave', title: '  ' })).toEqual({
      ok: false,
      error: { status: 400, code: 'bad_request' },
    });
    expect(await core.handle({ type: 'itemSave', title: 'x', folderId: 'nowhere' })).toEqual({
      ok: false,
      error: { status: 404, code: 'not_found' },
    });
  });

  it('drops the first address of an existing login when uri is empty and keeps the others', async () => {
    const { core, client } = await unlockedCore();
    const folderId = await client.ensureBaseList('Passwords');
    const id = await client.save({
      folderId,
      value: login(
        'Shop',
        { username: 'ann', password: 'old' },
        {
          uris: [
            { uri: 'https://a.example', match: 'host' },
            { uri: 'https://b.example', match: 'domain' },
          ],
        },
      ),
    });
    const base = { type: 'itemSave', id, title: 'Shop', username: 'ann', password: 'new' };
    ok(await core.handle({ ...base, uri: '' }));
    let value = client.item(id)!.value as { uris: unknown; fields: unknown; history: unknown };
    expect(value.uris).toEqual([{ uri: 'https://b.example', match: 'domain' }]);
    expect(value.fields).toMatchObject({ password: 'new' });
    expect(value.history).toEqual([expect.objectContaining({ password: 'old' })]);

    ok(await core.handle({ ...base, uri: ' https://c.example ' }));
    value = client.item(id)!.value as typeof value;
    expect(value.uris).toEqual([{ uri: 'https://c.example', match: 'domain' }]);
  });

  it('moves a login to another list under a new id, and to its own list not at all', async () => {
    const { core, client } = await unlockedCore();
    const from = await client.ensureBaseList('Passwords');
    const to = await client.createFolder({ name: 'Work', parentId: from });
    const id = await client.save({ folderId: from, value: login('Wiki', { password: 'pw' }) });
    expect(ok(await core.handle({ type: 'itemMove', id, folderId: from }))).toBe(id);
    const moved = ok<string>(await core.handle({ type: 'itemMove', id, folderId: to }));
    expect(moved).not.toBe(id);
    expect(client.item(id)).toBeUndefined();
    expect(client.item(moved)).toMatchObject({ folderId: to, value: { title: 'Wiki' } });
    expect(ok(await core.handle({ type: 'itemRemove', id: moved }))).toEqual({ removed: moved });
    expect(client.item(moved)).toBeUndefined();
  });

  it('browses the logins outside the codes vaults', async () => {
    const { core, client } = await unlockedCore();
    const home = await client.ensureBaseList('Passwords');
    const codes = await client.ensureBaseList('Codes');
    await client.save({ folderId: home, value: login('b2', { password: 'x' }) });
    await client.save({ folderId: home, value: login('b10', { password: 'x' }) });
    await client.save({ folderId: codes, value: login('code', {}, { totp: 'JBSWY3DPEHPK3PXP' }) });
    const seen = ok<{
      items: { title: string }[];
      folders: { name: string }[];
      homeVaultId: string;
    }>(await core.handle({ type: 'browse' }));
    expect(seen.items.map((item) => item.title)).toEqual(['b2', 'b10']);
    expect(seen.folders.map((folder) => folder.name)).toEqual(['Passwords']);
    expect(seen).toMatchObject({ canDocuments: true, homeVaultId: expect.any(String) });
  });

  it('generates within the policy and copies a given text', async () => {
    const { core, commands } = await unlockedCore();
    const made = ok<{ value: string }>(await core.handle({ type: 'generate', length: 20 }));
    expect(made.value).toHaveLength(20);
    const phrase = ok<{ value: string }>(
      await core.handle({ type: 'generate', kind: 'passphrase', words: 4 }),
    );
    expect(phrase.value.split(/[^a-z]+/i).filter(Boolean).length).toBeGreaterThanOrEqual(4);
    expect(await core.handle({ type: 'generate', length: 3 })).toMatchObject({
      ok: false,
      error: { status: 400 },
    });
    expect(ok(await core.handle({ type: 'copyValue', value: 'abc' }))).toEqual({ clearsIn: 30 });
    expect(commands.callsOf('clip_copy')).toEqual([{ value: 'abc', clearAfterMs: 30_000 }]);
  });

  it('sends a field to another trusted device of the account', async () => {
    const { core, client, account } = await unlockedCore();
    const phone = await addDevice(service, account, 'Phone', 'ios');
    const folderId = await client.ensureBaseList('Passwords');
    const id = await client.save({ folderId, value: login('Mail', { username: 'ann' }) });
    expect(ok(await core.handle({ type: 'targets' }))).toEqual([
      { id: phone.self.deviceId, name: 'Phone', platform: 'ios' },
    ]);
    expect(
      ok(await core.handle({ type: 'send', id, field: 'username', to: phone.self.deviceId })),
    ).toEqual({ sent: true, to: 'Phone' });
    const clips = await phone.http.get<unknown[]>(`/api/clip?deviceId=${phone.self.deviceId}`);
    expect(clips).toHaveLength(1);
  });

  it('sends only to another trusted device', async () => {
    const { core, client } = await unlockedCore();
    const folderId = await client.ensureBaseList('Passwords');
    const id = await client.save({ folderId, value: login('Mail', { username: 'ann' }) });
    expect(ok(await core.handle({ type: 'targets' }))).toEqual([]);
    expect(await core.handle({ type: 'send', id, field: 'username', to: 'x' })).toEqual({
      ok: false,
      error: { status: 404, code: 'no_device' },
    });
    expect(await core.handle({ type: 'send', id, field: 'password', to: 'x' })).toEqual({
      ok: false,
      error: { status: 403, code: 'not_allowed' },
    });
  });
});

describe('fill-only items', () => {
  it('cannot be saved over, moved or removed', async () => {
    const account = await accountWithKeys(service, email());
    const shared = await withSharedFolder(account);
    await shared.addItem('router', login('Router', { username: 'admin', password: 'hunter2' }));
    const { core } = await signedInCore({ service, account, fetch: shared.fetch });
    await (await core.ensureOpen()).client.sync();
    const denied = { ok: false, error: { status: 403, code: 'read_only' } };
    expect(
      await core.handle({ type: 'itemSave', id: 'router', title: 'R', password: 'mine' }),
    ).toEqual(denied);
    expect(await core.handle({ type: 'itemRemove', id: 'router' })).toEqual(denied);
    expect(await core.handle({ type: 'itemMove', id: 'router' })).toEqual(denied);
  });
});

const secret = 'JBSWY3DPEHPK3PXP';
const otpauth = (issuer: string, account: string) =>
  buildOtpauth({ secret, issuer, account }).replace(secret, secret);

describe('authenticator codes', () => {
  it('reads otpauth and migration links, adds the fresh ones and finds duplicates', async () => {
    const { core, client } = await unlockedCore();
    const link = migrationLink([
      ...writeBytes(
        1,
        [
          writeBytes(1, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]),
          writeBytes(2, 'bob'),
          writeBytes(3, 'Forge'),
        ].flat(),
      ),
      ...writeVarint(2, 1),
    ]);
    const text = `${otpauth('Acme', 'ann@example.com')}\n${link}`;
    const read = ok<{
      fresh: unknown[];
      dupes: number;
      folders: { isDefault: boolean; id: string }[];
    }>(await core.handle({ type: 'authRead', text }));
    expect(read.fresh).toEqual([
      { issuer: 'Acme', account: 'ann@example.com' },
      { issuer: 'Forge', account: 'bob' },
    ]);
    expect(read.dupes).toBe(0);
    const home = read.folders.find((folder) => folder.isDefault)!;
    expect(client.folders.find((folder) => folder.id === home.id)?.name).toBe('Codes');

    expect(ok(await core.handle({ type: 'authAdd', text, names: ['', 'My forge'] }))).toEqual({
      added: 2,
      dupes: 0,
      skipped: 0,
    });
    const list = ok<{
      rows: { name: string; account: string; code: string; valid: boolean }[];
      homeId: string;
    }>(await core.handle({ type: 'authList' }));
    expect(list.homeId).toBe(home.id);
    expect(list.rows.map(({ name, account, valid }) => ({ name, account, valid }))).toEqual([
      { name: 'Acme', account: 'ann@example.com', valid: true },
      { name: 'My forge', account: 'bob', valid: true },
    ]);
    expect(list.rows[0]!.code).toMatch(/^\d{6}$/);

    expect(ok(await core.handle({ type: 'authRead', text }))).toMatchObject({
      fresh: [],
      dupes: 2,
    });
    expect(await core.handle({ type: 'authRead', text: 'no code here!' })).toEqual({
      ok: false,
      error: { status: 400, code: 'bad_code' },
    });
  });

  it('renames to at most 200 characters and marks favourites', async () => {
    const { core, client } = await unlockedCore();
    const folderId = await client.ensureBaseList('Codes');
    const id = await client.save({ folderId, value: login('Old', {}, { totp: secret }) });
    const plain = await client.save({ folderId, value: login('Plain', { password: 'x' }) });
    ok(await core.handle({ type: 'authRename', id, name: ` ${'n'.repeat(300)} ` }));
    expect(client.item(id)!.value.title).toBe('n'.repeat(200));
    ok(await core.handle({ type: 'authFavourite', id, favourite: true }));
    expect(client.item(id)!.value).toMatchObject({ favourite: true });
    expect(await core.handle({ type: 'authRename', id, name: '   ' })).toEqual({
      ok: false,
      error: { status: 400, code: 'bad_request' },
    });
    expect(await core.handle({ type: 'authRename', id: plain, name: 'x' })).toEqual({
      ok: false,
      error: { status: 403, code: 'read_only' },
    });
    expect(ok(await core.handle({ type: 'code', id }))).toMatchObject({
      code: expect.stringMatching(/^\d{6}$/),
      period: 30,
    });
    expect(await core.handle({ type: 'code', id: plain })).toEqual({
      ok: false,
      error: { status: 404, code: 'not_found' },
    });
  });
});
