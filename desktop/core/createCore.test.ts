import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ApiError } from '../../web/core/api';
import {
  b64uEncode,
  createTenantSigningKey,
  newBoxKeyPair,
  openSealed,
  signPolicy,
} from '../../web/core/crypto';
import { normalisePolicy } from '../../web/core/organisations';
import { accountWithKeys } from '../../service/testing/devices';
import { startTestService, type TestService } from '../../service/testing/testService';
import { createCore, replyOfError } from './createCore';
import { desktopPlatform } from './platform/desktopPlatform';
import { fakeCommands, login, signedInCore, withSharedFolder, type FakeCommands } from './testing';
import { memoryStore } from '../../web/core/cache';
import { createWatch } from './watch';

let service: TestService;
let emails = 0;
const email = () => `user${++emails}@example.com`;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

/** A core over an empty state store. */
function emptyCore() {
  const commands = fakeCommands();
  const core = createCore(
    desktopPlatform({
      invoke: commands.invoke,
      fetch: (input, init) => globalThis.fetch(input, init),
      cacheStore: memoryStore(),
      origin: 'https://vault.example',
    }),
  );
  return { core, commands };
}

/** A signed-in, unlocked core whose requests are logged, with items in a vault and a fill-only folder. */
async function coreWithItems() {
  const account = await accountWithKeys(service, email());
  const shared = await withSharedFolder(account);
  const sent: { method: string; path: string; body: unknown; answer: unknown }[] = [];
  const fetch = async (input: string, init: RequestInit = {}) => {
    const response = await shared.fetch(input, init);
    const entry = {
      method: init.method ?? 'GET',
      path: new URL(input).pathname,
      body: typeof init.body === 'string' ? (JSON.parse(init.body) as unknown) : undefined,
      answer: undefined as unknown,
    };
    sent.push(entry);
    if ((response.headers.get('content-type') ?? '').includes('json'))
      entry.answer = await response.clone().json();
    return response;
  };
  await shared.addItem(
    'router',
    login(
      'Router',
      { username: 'admin', password: 'hunter2' },
      {
        custom: [
          { name: 'PIN', value: '1234', hidden: true },
          { name: 'Room', value: 'hall', hidden: false },
          { name: '', value: 'secret', hidden: true },
        ],
      },
    ),
  );
  const made = await signedInCore({ service, account, fetch });
  const { client } = await made.core.ensureOpen();
  const folderId = await client.ensureBaseList('Home');
  await client.save({ folderId, value: login('Mail', { username: 'ann', password: 'pw-mail' }) });
  await client.save({ folderId, value: login('Bank', { password: 'pw-bank' }) });
  await client.save({ folderId, value: login('Notes only', {}) });
  await client.sync();
  const ids = Object.fromEntries(client.items().map((item) => [item.value.title, item.id]));
  return { ...made, sent, ids, client };
}

describe('the reply envelope', () => {
  it.each([
    ['no type', {}],
    ['no message', undefined],
    ['an unknown type', { type: 'nope' }],
    ['an inherited name', { type: 'toString' }],
    ['a name that is no message type', { type: 'tray-lock' }],
  ])('refuses %s as a bad request', async (_, message) => {
    const { core } = emptyCore();
    await expect(core.handle(message)).resolves.toEqual({
      ok: false,
      error: { status: 400, code: 'bad_request' },
    });
  });

  it.each([
    [new ApiError(423, 'vault_closed'), 423, 'locked'],
    [new ApiError(404, 'not_found'), 404, 'not_found'],
    [new ApiError(0, 'offline'), 0, 'offline'],
    ['clipboard unavailable', 500, 'error'],
    [new Error('boom'), 500, 'error'],
  ])('maps %o to %i %s', (error, status, code) => {
    expect(replyOfError(error)).toEqual({ ok: false, error: { status, code } });
  });

  it('answers a rejected command that no handler translates with 500 "error"', async () => {
    const made = await coreWithItems();
    made.commands.fail('clip_copy', 'Unknown error while interacting with the clipboard: x');
    await expect(
      made.core.handle({ type: 'copy', id: made.ids.Mail, field: 'username' }),
    ).resolves.toEqual({
      ok: false,
      error: { status: 500, code: 'error' },
    });
  });
});

describe('status', () => {
  it('is signed out with an empty state store', async () => {
    const { core } = emptyCore();
    await expect(core.handle({ type: 'status' })).resolves.toEqual({
      ok: true,
      value: {
        state: 'signed_out',
        server: 'https://vault.example',
        email: null,
        reason: null,
        lockMinutes: 15,
        canDocuments: true,
        canManageBrowserPasswords: false,
        browserPasswordsOff: false,
      },
    });
  });

  it.each([
    [false, false],
    [true, true],
  ])('is locked with an account and nativeHost %s; unlocksExtension %s', async (on, expected) => {
    const made = await signedInCore({ service, email: email(), unlocked: false });
    if (on) made.commands.state.set('nativeHost', true);
    const reply = await made.core.handle({ type: 'status' });
    expect(reply).toMatchObject({
      ok: true,
      value: {
        state: 'locked',
        canPin: true,
        pin: false,
        desktop: false,
        canUnlockExtension: true,
        unlocksExtension: expected,
        canDevice: false,
        device: false,
        canDocuments: true,
        canManageBrowserPasswords: false,
        passwordsOnly: false,
        online: true,
        pending: 0,
      },
    });
    await expect(made.core.handle({ type: 'list' })).resolves.toEqual({
      ok: false,
      error: { status: 423, code: 'locked' },
    });
  });

  it('keeps lock minutes as a number, given as text too, and merges settings one at a time', async () => {
    const { core, commands } = emptyCore();
    for (const minutes of [0, 481, 2.5, 'soon'])
      expect(await core.handle({ type: 'setLockMinutes', minutes })).toMatchObject({
        ok: false,
        error: { code: 'bad_request' },
      });
    commands.state.set('settings', { neverSave: ['https://a.example'] });
    const both = await Promise.all([
      core.handle({ type: 'setLockMinutes', minutes: '15' }),
      core.handle({ type: 'setLockMinutes', minutes: 480 }),
    ]);
    expect(both.map((reply) => reply.ok)).toEqual([true, true]);
    expect(commands.state.get('settings')).toEqual({
      neverSave: ['https://a.example'],
      lockMinutes: 480,
    });
    await expect(core.handle({ type: 'setBrowserPasswords', off: true })).resolves.toMatchObject({
      error: { status: 400, code: 'bad_request' },
    });
  });
});

describe('list, item, copy and typeIn', () => {
  it('lists readable items sorted by title, with the tree', async () => {
    const made = await coreWithItems();
    const reply = await made.core.handle({ type: 'list', tree: true });
    expect(reply.ok).toBe(true);
    const value = (reply as { value: Record<string, unknown> }).value;
    expect((value.items as { title: string }[]).map((item) => item.title)).toEqual([
      'Bank',
      'Mail',
      'Notes only',
      'Router',
    ]);
    expect(value.items).toContainEqual(
      expect.objectContaining({ title: 'Mail', username: 'ann', folder: 'Home', type: 'login' }),
    );
    expect(value.vaults).toEqual([
      expect.objectContaining({ name: 'Home', closed: false }),
      { id: 'shared', name: 'Shared with me', closed: false },
    ]);
    const first = await made.core.handle({ type: 'list', limit: 2 });
    expect(
      (first as { value: { items: { title: string }[] } }).value.items.map((i) => i.title),
    ).toEqual(['Bank', 'Mail']);
    const found = await made.core.handle({ type: 'list', query: 'mai' });
    expect(
      (found as { value: { items: { title: string }[] } }).value.items.map((i) => i.title),
    ).toEqual(['Mail']);
  });

  it.each([
    ['Router', 'password', false],
    ['Router', 'username', true],
    ['Router', 'custom:0', false],
    ['Router', 'custom:1', true],
    ['Router', 'custom:2', false],
    ['Mail', 'password', true],
    ['Mail', 'notes', false],
    ['Bank', 'username', false],
  ])('copy of %s %s allowed: %s', async (title, field, allowed) => {
    const made = await coreWithItems();
    const reply = await made.core.handle({ type: 'copy', id: made.ids[title], field });
    if (allowed) expect(reply).toEqual({ ok: true, value: { clearsIn: 30 } });
    else expect(reply).toEqual({ ok: false, error: { status: 403, code: 'not_allowed' } });
  });

  it('shows a fill-only item without its secrets', async () => {
    const made = await coreWithItems();
    const reply = await made.core.handle({ type: 'item', id: made.ids.Router });
    expect(reply).toMatchObject({
      ok: true,
      value: {
        title: 'Router',
        fillOnly: true,
        password: null,
        shared: true,
        canEdit: false,
        fields: [
          { field: 'username', label: 'Username' },
          { field: 'custom:1', label: 'Room', secret: false },
        ],
      },
    });
    await expect(made.core.handle({ type: 'item', id: 'gone' })).resolves.toEqual({
      ok: false,
      error: { status: 404, code: 'not_found' },
    });
  });

  it("opens with the organisation's delay published before, and copies with it", async () => {
    const account = await accountWithKeys(service, email());
    const made = await createTenantSigningKey({ [account.id]: account.publicKey });
    // The organisation's delay is published before the app starts.
    const { tenantId } = await account.app.put<{ tenantId: string }>('/api/tenant/keys', {
      signPublicKey: made.publicKey,
      sealed: made.sealedFor,
    });
    await account.app.put(
      '/api/tenant/policy',
      await signPolicy(made.keyPair, tenantId, { version: 1, clipClearSeconds: 45 }),
    );
    const earlier = await signedInCore({ service, account });
    const { client } = await earlier.core.ensureOpen();
    const folderId = await client.ensureBaseList('Home');
    const id = await client.save({ folderId, value: login('Mail', { password: 'pw-mail' }) });
    await client.sync();
    // Another start of the app: once open, it follows the organisation.
    const { core, commands } = await signedInCore({ service, account });
    const open = await core.ensureOpen();
    expect(open.policy.clipClearSeconds).toBe(45);
    await open.client.sync();
    await expect(core.handle({ type: 'copy', id, field: 'password' })).resolves.toEqual({
      ok: true,
      value: { clearsIn: 45 },
    });
    expect(commands.callsOf('clip_copy')).toEqual([{ value: 'pw-mail', clearAfterMs: 45_000 }]);
  });

  it.each([
    [undefined, 30],
    [45, 45],
    [300, 120],
  ])('copy with a policy of %s s reports and asks for %i s', async (policy, seconds) => {
    const made = await coreWithItems();
    const open = await made.core.ensureOpen();
    await made.core.handle({ type: 'status' });
    if (policy !== undefined)
      open.policy = normalisePolicy({ version: 1, clipClearSeconds: policy });
    made.sent.length = 0;
    await expect(
      made.core.handle({ type: 'copy', id: made.ids.Mail, field: 'password' }),
    ).resolves.toEqual({ ok: true, value: { clearsIn: seconds } });
    expect(made.commands.callsOf('clip_copy')).toEqual([
      { value: 'pw-mail', clearAfterMs: seconds * 1000 },
    ]);
    const audits = made.sent.filter((entry) => entry.path === '/api/audit/events');
    expect(audits).toHaveLength(1);
    expect(JSON.parse((audits[0]!.body as { events: string }).events)).toEqual([
      { action: 'item.copy', itemId: made.ids.Mail, field: 'password', at: expect.any(String) },
    ]);
    expect(audits[0]!.answer).toEqual({ accepted: 1 });
  });

  it('answers typing with no_typing on this platform', async () => {
    const made = await coreWithItems();
    await expect(
      made.core.handle({ type: 'typeIn', id: made.ids.Mail, field: 'password' }),
    ).resolves.toEqual({ ok: false, error: { status: 409, code: 'no_typing' } });
    expect(made.commands.callsOf('type_into_previous')).toEqual([{ value: 'pw-mail' }]);
  });
});

/** How many times the context was opened: each opening reads the stored device once. */
const opens = (commands: FakeCommands) =>
  commands
    .callsOf('store_get')
    .filter((args) => (args as { keys: string[] }).keys.includes('device')).length;

describe('the session', () => {
  it('opens the vault context once for concurrent callers', async () => {
    const made = await coreWithItems();
    await made.core.lock();
    await made.session.set({ unlocked: { vmk: await b64uEncode(made.account.vmk) } });
    const opensBefore = opens(made.commands);
    const [a, b, c] = await Promise.all([
      made.core.ensureOpen(),
      made.core.ensureOpen(),
      made.core.handle({ type: 'units' }),
    ]);
    expect(a).toBe(b);
    expect(c.ok).toBe(true);
    expect(opens(made.commands) - opensBefore).toBe(1);
  });

  it('signs out with the reason "revoked" when the service removed the device', async () => {
    const made = await signedInCore({ service, email: email() });
    await made.account.app.del(`/api/devices/${made.device.self.deviceId}`);
    await expect(made.core.handle({ type: 'sync' })).resolves.toEqual({
      ok: false,
      error: { status: 401, code: 'revoked' },
    });
    await expect(made.core.handle({ type: 'status' })).resolves.toMatchObject({
      value: { state: 'signed_out', reason: 'revoked', server: service.url },
    });
    expect([...made.commands.state.keys()].sort()).toEqual(['server', 'signedOutReason']);
  });

  it.each([true, false])(
    'signOut removes the device on the service (unlocked: %s)',
    async (unlocked) => {
      const made = await signedInCore({ service, email: email(), unlocked });
      await expect(made.core.handle({ type: 'signOut' })).resolves.toMatchObject({
        value: { state: 'signed_out', reason: null },
      });
      const devices =
        await made.account.app.get<{ id: string; revokedAt: number | null }[]>('/api/devices');
      expect(
        devices.find((device) => device.id === made.device.self.deviceId)?.revokedAt,
      ).not.toBeNull();
      await expect(made.device.http.get('/api/me')).rejects.toMatchObject({
        code: 'device_revoked',
      });
    },
  );

  it('signOut with the service down ends signed out with "not_removed"', async () => {
    const made = await signedInCore({
      service,
      email: email(),
      unlocked: false,
      fetch: async () => {
        throw new TypeError('Load failed');
      },
    });
    made.commands.state.set('nativeHost', true);
    await expect(made.core.handle({ type: 'signOut' })).resolves.toMatchObject({
      value: { state: 'signed_out', reason: 'not_removed' },
    });
    expect(made.commands.state.get('nativeHost')).toBe(true);
    expect(made.commands.state.has('account')).toBe(false);
  });

  it('lock keeps the account and answers locked, also when already locked', async () => {
    const made = await signedInCore({ service, email: email() });
    await made.core.ensureOpen();
    for (let i = 0; i < 2; i++)
      await expect(made.core.handle({ type: 'lock' })).resolves.toMatchObject({
        value: { state: 'locked' },
      });
    expect(made.commands.state.get('phoneUnlock')).toBe(false);
    await expect(made.core.tick()).resolves.toBe('locked');
  });
});

describe('the extension unlock', () => {
  async function request(made: Awaited<ReturnType<typeof signedInCore>>, change: object = {}) {
    const pair = await newBoxKeyPair();
    const asked = {
      type: 'unlock',
      server: service.url,
      userId: made.account.id,
      publicKey: await b64uEncode(pair.publicKey),
      ...change,
    };
    return { pair, answer: await made.core.unlockForExtension(asked) };
  }

  it.each([
    ['switch off, unlocked', {}, false, true, 'off'],
    ['switch on, locked', {}, true, false, 'locked'],
    ['another user', { userId: 'someone-else' }, true, true, 'other_account'],
    ['another server', { server: 'https://other.example' }, true, true, 'other_account'],
    ['another type', { type: 'lock' }, true, true, 'other_account'],
    ['a 31-byte key', { publicKey: 'A'.repeat(41) }, true, true, 'bad_request'],
    ['a key that is not base64url', { publicKey: 'a+b/'.repeat(11) }, true, true, 'bad_request'],
  ])('%s → %s', async (_, change, on, unlocked, error) => {
    const made = await signedInCore({ service, email: email(), unlocked });
    if (on) made.commands.state.set('nativeHost', true);
    const { answer } = await request(made, change);
    expect(answer).toEqual({ ok: false, error });
  });

  it('seals the vault master key to the one-time key and says so', async () => {
    const made = await signedInCore({ service, email: email() });
    made.commands.state.set('nativeHost', true);
    const { pair, answer } = await request(made);
    expect(answer).toEqual({ ok: true, sealed: expect.stringMatching(/^v1\./) });
    const opened = await openSealed((answer as { sealed: string }).sealed, pair);
    expect(opened).toEqual(made.account.vmk);
  });
});

describe('the change watcher', () => {
  it('calls the listeners once per lock', async () => {
    const made = await signedInCore({ service, email: email() });
    let calls = 0;
    const watch = createWatch(made.core, () => calls++);
    await watch.tick();
    await watch.tick();
    expect(calls).toBe(0);
    await made.core.handle({ type: 'lock' });
    await watch.tick();
    await watch.tick();
    expect(calls).toBe(1);
  });
});
