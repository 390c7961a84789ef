import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { accountWithKeys } from '../../../service/testing/devices';
import { startTestService, type TestService } from '../../../service/testing/testService';
import { toBase64url } from '../../../web/core/passkeys/base64url';
import { verifyWithPython } from '../passkeys/testing';
import { password, passwordAccount } from '../signIn/testing';
import { login, signedInCore, withSharedFolder } from '../testing';
import type { CoreOptions } from '../types';
import type { Frame } from './frameState';
import { frameRelation } from './frameState';

let service: TestService;
let emails = 0;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

type Deliver = NonNullable<CoreOptions['deliver']>;

const challenge = toBase64url(new TextEncoder().encode('site challenge'));
const top = (url: string, tabId = 1): Frame => ({
  page: true,
  tabId,
  frameId: 0,
  url,
  topUrl: url,
});
const panel = (tabId = 1): Frame => ({ page: false, tabId, frameId: 0, url: '', topUrl: '' });
const value = <T = Record<string, unknown>>(reply: unknown): T => {
  const r = reply as { ok: boolean; value: T; error?: unknown };
  if (!r.ok) throw new Error(`failed: ${JSON.stringify(r.error)}`);
  return r.value;
};
const failure = (status: number, code: string) => ({ ok: false, error: { status, code } });

/** An unlocked core with a login for example.com, a fill-only login and a deliverer that may be swapped. */
async function setUp(deliver?: Deliver, makeAccount = accountWithKeys) {
  const account = await makeAccount(service, `frames${++emails}@example.com`);
  const shared = await withSharedFolder(account);
  await shared.addItem(
    'fill-only',
    login(
      'Shared',
      { username: 'team', password: 'pw-team' },
      { uris: [{ uri: 'https://team.example.net', match: 'domain' }] },
    ),
  );
  const delivered: { tabId: number; frameId: number; message: Record<string, unknown> }[] = [];
  const made = await signedInCore({
    service,
    account,
    fetch: shared.fetch,
    extra: deliver
      ? {
          deliver: async (tabId, frameId, message) => {
            delivered.push({ tabId, frameId, message: message as Record<string, unknown> });
            return deliver(tabId, frameId, message);
          },
        }
      : {},
  });
  const { client } = await made.core.ensureOpen();
  const folderId = await client.ensureBaseList('Passwords');
  const mail = await client.save({
    folderId,
    value: login(
      'Example',
      { username: 'ann', password: 'pw-1' },
      { uris: [{ uri: 'https://example.com', match: 'domain' }] },
    ),
  });
  await client.sync();
  return { ...made, client, folderId, mail, delivered };
}

describe('app fills', () => {
  it('fills a matching login, asks before filling elsewhere, never for a fill-only item', async () => {
    const { core, mail, client } = await setUp();
    const fillOnly = client.items().find((item) => item.value.title === 'Shared')!.id;
    expect(
      value(
        await core.handle({
          type: 'autofillFill',
          id: mail,
          pages: ['https://www.example.com/login'],
        }),
      ),
    ).toEqual({
      username: 'ann',
      password: 'pw-1',
      remembered: false,
    });
    expect(
      await core.handle({ type: 'autofillFill', id: mail, pages: ['https://other.example.org'] }),
    ).toEqual(failure(409, 'confirm_app'));
    expect(
      await core.handle({
        type: 'autofillFill',
        id: fillOnly,
        pages: ['https://other.example.org'],
        remember: true,
      }),
    ).toEqual(failure(403, 'not_allowed'));
    // A fill-only item is filled where it matches.
    expect(
      value(
        await core.handle({
          type: 'autofillFill',
          id: fillOnly,
          pages: ['https://team.example.net/'],
        }),
      ),
    ).toMatchObject({
      password: 'pw-team',
    });
    // An app confirmed by the user is added to the login's addresses.
    const app = 'androidapp://com.example.mail';
    expect(
      value(await core.handle({ type: 'autofillFill', id: mail, pages: [app], remember: true })),
    ).toMatchObject({
      remembered: true,
    });
    expect(client.item(mail)!.value).toMatchObject({
      uris: expect.arrayContaining([{ uri: app, match: 'exact' }]),
    });
    expect(
      value(await core.handle({ type: 'autofillFill', id: mail, pages: [app] })),
    ).toMatchObject({ remembered: false });
  });

  it('offers to save or update and then saves', async () => {
    const { core, client, mail } = await setUp();
    const page = 'https://example.com/signin';
    expect(
      value(await core.handle({ type: 'autofillOffer', page, username: 'ann', password: 'pw-1' })),
    ).toEqual({ offer: null });
    expect(
      value(await core.handle({ type: 'autofillOffer', page, username: 'ann', password: 'pw-2' })),
    ).toMatchObject({
      offer: 'update',
      id: mail,
      title: 'Example',
    });
    expect(
      value(
        await core.handle({
          type: 'autofillSave',
          page,
          username: 'ann',
          password: 'pw-2',
          answer: 'update',
        }),
      ),
    ).toEqual({
      done: 'update',
      id: mail,
    });
    expect(client.item(mail)!.value).toMatchObject({
      fields: { password: 'pw-2' },
      history: [{ password: 'pw-1' }],
    });
    const saved = value<{ id: string }>(
      await core.handle({
        type: 'autofillSave',
        page,
        username: 'bob',
        password: 'pw-b',
        answer: 'save',
        title: ' Bob ',
      }),
    );
    expect(client.item(saved.id)!.value).toMatchObject({
      title: 'Bob',
      fields: { username: 'bob', password: 'pw-b', notes: '' },
      uris: [{ uri: 'https://example.com', match: 'domain' }],
    });
    expect(
      value(
        await core.handle({
          type: 'autofillSave',
          page,
          username: 'x',
          password: 'y',
          answer: 'never',
        }),
      ),
    ).toEqual({ done: 'never' });
    expect(
      value(await core.handle({ type: 'autofillOffer', page, username: 'carl', password: 'pw-c' })),
    ).toEqual({ offer: null });
  });

  it('remembers a fill choice and turns its automatic fill off', async () => {
    const { core, mail } = await setUp(async () => ({ filled: true }));
    const pageUrl = 'https://example.com/';
    expect(await core.handle({ type: 'setAutofill', pageUrl, auto: false })).toEqual(
      failure(404, 'nothing_remembered'),
    );
    const { nonce } = value<{ nonce: string }>(
      await core.handleFrame({ type: 'c.menu' }, top(pageUrl)),
    );
    expect(value(await core.handleFrame({ type: 'menu.fill', nonce, id: mail }, panel()))).toEqual({
      filled: true,
    });
    expect(value(await core.handle({ type: 'autofillSetting', pageUrl }))).toEqual({
      host: 'example.com',
      remembered: true,
      auto: true,
    });
    expect(value(await core.handleFrame({ type: 'c.autofill' }, top(pageUrl)))).toEqual({
      filled: true,
    });
    expect(value(await core.handle({ type: 'setAutofill', pageUrl, auto: false }))).toEqual({
      host: 'example.com',
      remembered: true,
      auto: false,
    });
    expect(value(await core.handleFrame({ type: 'c.autofill' }, top(pageUrl)))).toEqual({
      filled: false,
      reason: 'none',
    });
    expect(await core.handle({ type: 'autofillSetting', pageUrl: 'http://example.com/' })).toEqual(
      failure(400, 'bad_request'),
    );
  });
});

describe('passkeys through the credential handlers', () => {
  const origin = 'https://login.example.com';
  const user = { id: toBase64url(new Uint8Array([7, 7])), name: 'ann' };

  it('creates a passkey into the login of the same user, refuses an excluded id, and signs only for its rpId', async () => {
    const { core, client, mail } = await setUp();
    const offer = value(
      await core.handle({ type: 'credentialOffer', origin, rpId: 'example.com', userName: 'ann' }),
    );
    expect(offer).toMatchObject({
      rpId: 'example.com',
      excluded: false,
      join: { id: mail, title: 'Example' },
    });
    const created = value<{ credential: Record<string, string>; id: string }>(
      await core.handle({ type: 'credentialCreate', origin, rpId: 'example.com', challenge, user }),
    );
    expect(created.id).toBe(mail);
    expect(client.item(mail)!.value).toMatchObject({
      passkeys: [{ rpId: 'example.com', userName: 'ann', signCount: 0 }],
    });
    const credentialId = created.credential.id;
    expect(
      await core.handle({
        type: 'credentialCreate',
        origin,
        rpId: 'example.com',
        challenge,
        user,
        exclude: [credentialId],
      }),
    ).toEqual(failure(409, 'excluded'));
    expect(
      value(
        await core.handle({
          type: 'credentialOffer',
          origin,
          rpId: 'example.com',
          exclude: [{ id: credentialId }],
        }),
      ),
    ).toMatchObject({
      excluded: true,
    });
    expect(
      value(await core.handle({ type: 'credentialPasskeys', origin, rpId: 'example.com' })),
    ).toEqual({
      rpId: 'example.com',
      passkeys: [{ id: credentialId, title: 'Example', userName: 'ann' }],
    });
    const asserted = value<{ credential: Record<string, unknown> }>(
      await core.handle({
        type: 'credentialAssert',
        origin,
        rpId: 'example.com',
        challenge,
        id: credentialId,
      }),
    );
    expect(
      verifyWithPython({
        rpId: 'example.com',
        registration: created.credential,
        assertions: [asserted.credential],
      }),
    ).toMatchObject({
      ok: true,
    });
    // The passkey answers for its own rpId only.
    expect(
      await core.handle({
        type: 'credentialAssert',
        origin,
        rpId: 'login.example.com',
        challenge,
        id: credentialId,
      }),
    ).toEqual(failure(404, 'not_found'));
    expect(
      await core.handle({
        type: 'credentialAssert',
        origin: 'https://example.org',
        challenge,
        id: credentialId,
      }),
    ).toEqual(failure(404, 'not_found'));
    expect(
      await core.handle({
        type: 'credentialAssert',
        origin: 'https://example.org',
        rpId: 'example.com',
        challenge,
        id: credentialId,
      }),
    ).toEqual(failure(400, 'bad_rp_id'));
  });

  it('stores an app passkey in a new login and checks the app origin', async () => {
    const { core, client } = await setUp();
    const app = `android:apk-key-hash:${'b'.repeat(43)}`;
    const hash = toBase64url(new Uint8Array(32).fill(3));
    const created = value<{ credential: Record<string, string>; id: string }>(
      await core.handle({
        type: 'credentialCreate',
        origin: app,
        rpId: 'Shop.Example.',
        clientDataHash: hash,
        packageName: 'com.shop',
        user,
      }),
    );
    expect(created.credential.clientDataJSON).toBe('e30');
    expect(client.item(created.id)!.value).toMatchObject({
      title: 'shop.example',
      fields: { username: 'ann', password: '' },
      uris: [{ uri: 'https://shop.example', match: 'domain' }],
      passkeys: [{ rpId: 'shop.example' }],
    });
    expect(
      await core.handle({
        type: 'credentialCreate',
        origin: app,
        rpId: 'co.uk',
        clientDataHash: hash,
        user,
      }),
    ).toEqual(failure(400, 'bad_rp_id'));
    expect(
      await core.handle({
        type: 'credentialCreate',
        origin: app,
        rpId: 'shop.example',
        clientDataHash: 'abc',
        user,
      }),
    ).toEqual(failure(400, 'bad_request'));
  });
});

describe('input limits', () => {
  const long = (n: number) => 'a'.repeat(n);
  const url = (n: number) => `https://example.com/${long(n - 20)}`;
  const user = { id: 'AQ', name: 'ann' };
  const create = { type: 'credentialCreate', origin: 'https://example.com', challenge, user };
  it.each([
    ['no pages', { type: 'autofillList', pages: [] }],
    ['five pages', { type: 'autofillList', pages: Array(5).fill('https://example.com') }],
    ['a page that does not parse', { type: 'autofillList', pages: ['not a url'] }],
    ['a page of 2,049 characters', { type: 'autofillList', pages: [url(2049)] }],
    [
      'a query of 201 characters',
      { type: 'autofillList', pages: ['https://example.com'], query: long(201) },
    ],
    ['an empty password', { type: 'autofillOffer', page: 'https://example.com', password: '' }],
    [
      'a password of 1,025 characters',
      { type: 'autofillOffer', page: 'https://example.com', password: long(1025) },
    ],
    [
      'a username of 1,025 characters',
      { type: 'autofillOffer', page: 'https://example.com', username: long(1025), password: 'x' },
    ],
    [
      'a title of 201 characters',
      { type: 'autofillOffer', page: 'https://example.com', password: 'x', title: long(201) },
    ],
    ['a challenge of 2,049 characters', { ...create, challenge: long(2049) }],
    ['a client data hash of 65 characters', { ...create, clientDataHash: long(65) }],
    ['a package name of 256 characters', { ...create, packageName: long(256) }],
    ['65 excluded ids', { ...create, exclude: Array(65).fill('AQ') }],
    ['an id of 1,401 characters', { ...create, exclude: [long(1401)] }],
    ['a user id of 1,401 characters', { ...create, user: { id: long(1401), name: 'a' } }],
    ['a user name of 257 characters', { ...create, user: { id: 'AQ', name: long(257) } }],
  ])('refuses %s', async (_, message) => {
    const { core } = await setUp();
    expect(await core.handle(message)).toEqual(failure(400, 'bad_request'));
  });

  it('accepts the largest allowed inputs', async () => {
    const { core } = await setUp();
    const pages = [url(2048), 'https://a.example', 'https://b.example', 'https://c.example'];
    expect(value(await core.handle({ type: 'autofillList', pages, query: long(200) }))).toEqual({
      matches: [expect.objectContaining({ title: 'Example' })],
      items: [],
    });
    expect(
      value(
        await core.handle({
          type: 'autofillOffer',
          page: 'https://new.example',
          username: long(1024),
          password: long(1024),
          title: long(200),
        }),
      ),
    ).toMatchObject({ offer: 'save' });
  });

  it.each([
    [3, true],
    [129, true],
    [12, false],
  ])('menu.make refuses a length of %s or no character class', async (length, lower) => {
    const { core } = await setUp();
    const { nonce } = value<{ nonce: string }>(
      await core.handleFrame({ type: 'c.menu', signup: true }, top('https://example.com/join')),
    );
    expect(await core.handleFrame({ type: 'menu.make', nonce, length, lower }, panel())).toEqual(
      failure(400, 'bad_request'),
    );
  });
});

describe('page frames', () => {
  it('answers an unknown type or a tab id that is not an integer with 400', async () => {
    const { core } = await setUp();
    expect(await core.handleFrame({ type: 'menu.items' }, top('https://example.com'))).toEqual(
      failure(400, 'bad_request'),
    );
    expect(
      await core.handleFrame({ type: 'c.menu' }, { ...top('https://example.com'), tabId: 1.5 }),
    ).toEqual(failure(400, 'bad_request'));
    expect(await core.handleFrame({ type: 'toString' }, panel())).toEqual(
      failure(400, 'bad_request'),
    );
    expect(await core.handleFrame({ type: 'c.menu' }, null as unknown as Frame)).toEqual(
      failure(400, 'bad_request'),
    );
  });

  it('without a deliverer a fill is not done', async () => {
    const { core, mail } = await setUp();
    const { nonce } = value<{ nonce: string }>(
      await core.handleFrame({ type: 'c.menu' }, top('https://example.com/')),
    );
    expect(await core.handleFrame({ type: 'menu.fill', nonce, id: mail }, panel())).toEqual(
      failure(409, 'not_filled'),
    );
    // The menu was used up.
    expect(await core.handleFrame({ type: 'menu.fill', nonce, id: mail }, panel())).toEqual(
      failure(404, 'no_menu'),
    );
  });

  it('lists the menu items, refuses cross-site frames and asks for same-site ones', async () => {
    const { core, mail, delivered } = await setUp(async () => ({ filled: true }));
    const frame = (url: string): Frame => ({
      page: true,
      tabId: 4,
      frameId: 3,
      url,
      topUrl: 'https://www.example.com/',
    });
    const cross = value<{ nonce: string }>(
      await core.handleFrame({ type: 'c.menu' }, frame('https://pay.example.org/')),
    );
    expect(
      await core.handleFrame(
        { type: 'menu.fill', nonce: cross.nonce, id: mail, confirmed: true },
        panel(4),
      ),
    ).toEqual(failure(403, 'cross_site_frame'));
    const same = value<{ nonce: string }>(
      await core.handleFrame({ type: 'c.menu', query: 'ANN' }, frame('https://auth.example.com/')),
    );
    expect(await core.handleFrame({ type: 'menu.items', nonce: same.nonce }, panel(5))).toEqual(
      failure(404, 'no_menu'),
    );
    expect(
      value(await core.handleFrame({ type: 'menu.items', nonce: same.nonce }, panel(4))),
    ).toMatchObject({
      state: 'unlocked',
      host: 'auth.example.com',
      topHost: 'www.example.com',
      frame: 'same-site',
      items: [{ id: mail, title: 'Example', username: 'ann' }],
      domainName: 'example.com',
    });
    expect(
      await core.handleFrame({ type: 'menu.fill', nonce: same.nonce, id: mail }, panel(4)),
    ).toEqual(failure(409, 'confirm_frame'));
    expect(
      value(
        await core.handleFrame(
          { type: 'menu.fill', nonce: same.nonce, id: mail, confirmed: true },
          panel(4),
        ),
      ),
    ).toEqual({
      filled: true,
    });
    expect(delivered).toEqual([
      {
        tabId: 4,
        frameId: 3,
        message: {
          type: 'fill',
          nonce: same.nonce,
          origin: 'https://auth.example.com',
          username: 'ann',
          password: 'pw-1',
          totp: '',
        },
      },
    ]);
    // A fill in a frame is not remembered.
    expect(
      value(await core.handle({ type: 'autofillSetting', pageUrl: 'https://auth.example.com/' })),
    ).toMatchObject({ remembered: false });
  });

  it('offers to save a submitted form, and forgets declined credentials after 50 later declines', async () => {
    const { core, client } = await setUp();
    const page = top('https://new.example/login', 9);
    const offered = value<{ offer: string; nonce: string }>(
      await core.handleFrame({ type: 'c.submitted', username: 'zed', password: 'pw-z' }, page),
    );
    expect(offered).toMatchObject({ offer: 'save' });
    expect(value(await core.handleFrame({ type: 'c.ready' }, page))).toEqual(offered);
    expect(
      value(await core.handleFrame({ type: 'save.offer', nonce: offered.nonce }, panel(9))),
    ).toMatchObject({
      kind: 'save',
      host: 'new.example',
      username: 'zed',
      title: 'new.example',
    });
    const saved = value<{ done: string; id: string }>(
      await core.handleFrame(
        { type: 'save.answer', nonce: offered.nonce, answer: 'save' },
        panel(9),
      ),
    );
    expect(saved.done).toBe('save');
    expect(client.item(saved.id)!.value).toMatchObject({
      title: 'new.example',
      fields: { username: 'zed' },
    });
    expect(value(await core.handleFrame({ type: 'c.ready' }, page))).toEqual({ offer: null });

    const decline = async (password: string) => {
      const { nonce } = value<{ nonce: string }>(
        await core.handleFrame({ type: 'c.submitted', username: 'u', password }, page),
      );
      expect(
        value(await core.handleFrame({ type: 'save.answer', nonce, answer: 'not now' }, panel(9))),
      ).toEqual({ done: 'dismissed' });
    };
    await decline('first');
    expect(
      value(
        await core.handleFrame({ type: 'c.submitted', username: 'u', password: 'first' }, page),
      ),
    ).toEqual({ offer: null });
    for (let i = 0; i < 49; i++) await decline(`later-${i}`);
    expect(
      value(
        await core.handleFrame({ type: 'c.submitted', username: 'u', password: 'first' }, page),
      ),
    ).toEqual({ offer: null });
    await decline('later-49');
    expect(
      value(
        await core.handleFrame({ type: 'c.submitted', username: 'u', password: 'first' }, page),
      ),
    ).toMatchObject({
      offer: 'save',
    });
  });

  it('takes a passkey request from the top frame only and answers it through the panel', async () => {
    const received: unknown[] = [];
    const { core, client } = await setUp(async (_tab, _frame, message) => {
      received.push(message);
      return { delivered: true };
    });
    const page = top('https://shop.example/account', 2);
    const request = {
      challenge,
      rp: { id: 'shop.example', name: 'Shop' },
      user: { id: 'dXNlcg', name: 'ann@shop', displayName: 'Ann' },
      pubKeyCredParams: [{ type: 'public-key', alg: -7 }],
    };
    expect(
      value(
        await core.handleFrame(
          { type: 'c.passkey', kind: 'create', request },
          { ...page, frameId: 1 },
        ),
      ),
    ).toEqual({ fallback: true });
    expect(
      value(
        await core.handleFrame(
          {
            type: 'c.passkey',
            kind: 'create',
            request: { ...request, pubKeyCredParams: [{ alg: -257 }] },
          },
          page,
        ),
      ),
    ).toEqual({
      fallback: true,
    });
    expect(
      value(
        await core.handleFrame(
          {
            type: 'c.passkey',
            kind: 'create',
            request: { ...request, rp: { id: 'other.example' } },
          },
          page,
        ),
      ),
    ).toEqual({
      fallback: true,
    });
    const { nonce } = value<{ nonce: string }>(
      await core.handleFrame({ type: 'c.passkey', kind: 'create', request }, page),
    );
    expect(value(await core.handleFrame({ type: 'passkey.view', nonce }, panel(2)))).toMatchObject({
      state: 'unlocked',
      kind: 'create',
      rpId: 'shop.example',
      userName: 'ann@shop',
      join: null,
    });
    const saved = value<{ done: string; id: string }>(
      await core.handleFrame({ type: 'passkey.answer', nonce, answer: 'use' }, panel(2)),
    );
    expect(saved.done).toBe('saved');
    const stored = (
      client.item(saved.id)!.value as unknown as { passkeys: { credentialId: string }[] }
    ).passkeys[0]!;
    expect(
      await core.handleFrame({ type: 'passkey.answer', nonce, answer: 'use' }, panel(2)),
    ).toEqual(failure(409, 'no_request'));
    // Creating again with the stored id excluded is refused at once.
    expect(
      value(
        await core.handleFrame(
          {
            type: 'c.passkey',
            kind: 'create',
            request: { ...request, excludeCredentials: [{ id: stored.credentialId }] },
          },
          page,
        ),
      ),
    ).toEqual({ error: 'InvalidStateError' });
    // Signing in with it.
    const get = value<{ nonce: string }>(
      await core.handleFrame(
        { type: 'c.passkey', kind: 'get', request: { challenge, rpId: 'shop.example' } },
        page,
      ),
    );
    expect(
      value(await core.handleFrame({ type: 'passkey.view', nonce: get.nonce }, panel(2))),
    ).toMatchObject({
      passkeys: [{ id: stored.credentialId, userName: 'ann@shop' }],
    });
    expect(
      value(
        await core.handleFrame(
          { type: 'passkey.answer', nonce: get.nonce, answer: 'use', id: stored.credentialId },
          panel(2),
        ),
      ),
    ).toEqual({
      done: 'signed_in',
    });
    const [made, signed] = received as { credential: Record<string, unknown> }[];
    expect(
      verifyWithPython({
        rpId: 'shop.example',
        registration: made!.credential,
        assertions: [signed!.credential],
      }),
    ).toMatchObject({ ok: true });
    // No stored passkey for another site: the browser handles it.
    expect(
      value(
        await core.handleFrame(
          { type: 'c.passkey', kind: 'get', request: { challenge } },
          top('https://else.example/'),
        ),
      ),
    ).toEqual({
      fallback: true,
    });
  });
});

describe('frameRelation', () => {
  it.each([
    ['https://a.example.com/x', 'https://a.example.com/y', 'top'],
    ['https://b.example.com/', 'https://a.example.com/', 'same-site'],
    ['http://a.example.com/', 'https://a.example.com/', 'cross-site'],
    ['https://evil.example.org/', 'https://a.example.com/', 'cross-site'],
    ['https://x.github.io/', 'https://y.github.io/', 'cross-site'],
    ['not a url', 'https://a.example.com/', 'cross-site'],
  ])('%s in %s → %s', (url, topUrl, relation) => {
    expect(frameRelation(url, topUrl)).toBe(relation);
  });
});

describe('clip notices', () => {
  it('copies a parked clip once, and not after it expired', async () => {
    const at = Date.now();
    const { core, session, commands } = await setUp();
    const copied = () => commands.callsOf('clip_copy');
    await session.set({
      waiting: {
        'clip-1': { value: 'code', until: at + 120_000 },
        'clip-2': { value: 'old', until: at - 1 },
      },
    });
    const clicked = await core.notificationClicked('clip-1');
    expect(clicked).toBe(true);
    expect(copied()).toEqual([{ value: 'code', clearAfterMs: 30_000 }]);
    expect(await core.notificationClicked('clip-1')).toBe(false);
    expect(await core.notificationClicked('clip-2')).toBe(false);
  });
});

describe('while locked', () => {
  it('keeps a submitted form as a "locked" offer and shows menus without items', async () => {
    const { core } = await signedInCore({
      service,
      email: `locked${++emails}@example.com`,
      unlocked: false,
    });
    const page = top('https://example.com/login', 3);
    const offered = value<{ offer: string; nonce: string }>(
      await core.handleFrame({ type: 'c.submitted', username: 'ann', password: 'pw' }, page),
    );
    expect(offered.offer).toBe('locked');
    expect(
      value(await core.handleFrame({ type: 'save.offer', nonce: offered.nonce }, panel(3))),
    ).toEqual({
      kind: 'locked',
      host: 'example.com',
      username: 'ann',
      title: 'example.com',
      folders: [],
    });
    expect(await core.handleFrame({ type: 'save.offer', nonce: offered.nonce }, panel(4))).toEqual(
      failure(404, 'no_offer'),
    );
    expect(
      await core.handleFrame(
        { type: 'save.answer', nonce: offered.nonce, answer: 'save' },
        panel(3),
      ),
    ).toEqual(failure(423, 'locked'));
    const { nonce } = value<{ nonce: string }>(await core.handleFrame({ type: 'c.menu' }, page));
    expect(value(await core.handleFrame({ type: 'menu.items', nonce }, panel(3)))).toMatchObject({
      state: 'locked',
      items: [],
    });
    expect(value(await core.handleFrame({ type: 'c.autofill' }, page))).toEqual({
      filled: false,
      reason: 'none',
    });
    expect(await core.handle({ type: 'autofillList', pages: ['https://example.com'] })).toEqual(
      failure(423, 'locked'),
    );
  });
});

describe('answering a locked offer', () => {
  it('unlocks through the panel, turns the offer into an update, and makes a folder', async () => {
    const { core, mail } = await setUp(undefined, passwordAccount);
    expect(await core.handle({ type: 'lock' })).toMatchObject({ ok: true });
    const page = top('https://example.com/login', 6);
    const { nonce } = value<{ nonce: string }>(
      await core.handleFrame({ type: 'c.submitted', username: 'ann', password: 'pw-new' }, page),
    );
    expect(
      await core.handleFrame({ type: 'save.unlock', nonce: 'other', password: 'x' }, panel(6)),
    ).toEqual(failure(409, 'no_offer'));
    expect(
      await core.handleFrame({ type: 'save.unlock', nonce, password: 'wrong password' }, panel(6)),
    ).toMatchObject({
      ok: false,
      error: { code: 'bad_password' },
    });
    expect(
      value(await core.handleFrame({ type: 'save.unlock', nonce, password }, panel(6))),
    ).toMatchObject({
      kind: 'update',
      title: 'Example',
      username: 'ann',
    });
    const made = value<{ id: string; folders: { id: string; name: string }[] }>(
      await core.handleFrame({ type: 'save.folder', nonce, name: 'Sites' }, panel(6)),
    );
    expect(made.folders.map((folder) => folder.id)).toContain(made.id);
    expect(
      value(await core.handleFrame({ type: 'save.answer', nonce, answer: 'update' }, panel(6))),
    ).toEqual({
      done: 'update',
      id: mail,
    });
    const open = await core.ensureOpen();
    expect(open.client.item(mail)!.value).toMatchObject({ fields: { password: 'pw-new' } });
  });
});

describe('a fresh account', () => {
  it('saves a new passkey login into a "Passwords" list made for it', async () => {
    const { core } = await signedInCore({ service, email: `fresh${++emails}@example.com` });
    const created = value<{ id: string }>(
      await core.handle({
        type: 'credentialCreate',
        origin: 'https://example.com',
        challenge,
        user: { id: 'AQ', name: 'ann' },
      }),
    );
    const { client } = await core.ensureOpen();
    const folder = client.folders.find(
      (candidate) => candidate.id === client.item(created.id)!.folderId,
    );
    expect(folder).toMatchObject({ name: 'Passwords', parentId: null });
  });
});
