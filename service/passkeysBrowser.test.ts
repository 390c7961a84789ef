// Passkeys and the web device in Debian's Chromium, with the DevTools virtual
// authenticator: the page is built from the real client modules and served with
// the API from one loopback origin named localhost (Chromium refuses WebAuthn
// on a bare IP address).
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { PasskeySettings } from './passkeys/settings';
import {
  buildPasskeyPage,
  callPasskeyPage,
  okOf as ok,
  openBrowserSite,
  openPasskeyPage,
  type BrowserSite,
} from './testing/browserSite';
import { addVirtualAuthenticator } from './testing/chromium';
import type { Outcome } from './testing/passkeyPage';
import { authenticatorCode, type TestService } from './testing/testService';

type Api = Window['tessalock'];

let site: BrowserSite;
let service: TestService;
const settings: PasskeySettings = { rpId: 'localhost', origins: [], attestation: 'direct' };

beforeAll(async () => {
  site = await openBrowserSite({
    name: 'passkey-pages',
    build: (pages) => buildPasskeyPage(pages),
    passkeys: settings,
  });
  service = site.service;
}, 120_000);

afterAll(() => site?.close());

interface Tab {
  page: Page;
  /** Present when the tab has a virtual authenticator. */
  setVerified?: (verified: boolean) => Promise<void>;
  call<K extends keyof Api>(
    name: K,
    ...args: Parameters<Api[K]>
  ): Promise<Awaited<ReturnType<Api[K]>>>;
}

async function openTab(context: BrowserContext, authenticator = true): Promise<Tab> {
  const page = await context.newPage();
  await openPasskeyPage(page, `${site.origin}/`);
  const setVerified = authenticator
    ? (await addVirtualAuthenticator(context, page)).setVerified
    : undefined;
  const call: Tab['call'] = (name, ...args) => callPasskeyPage(page, name, ...args);
  return { page, setVerified, call };
}

const failure = <T>(outcome: Outcome<T>) => {
  if (!('failed' in outcome)) throw new Error('expected a failure');
  return outcome.failed;
};

const PASSWORD = 'a password long enough';
let counter = 0;
let context: BrowserContext;
let tab: Tab;
let email: string;
let totpSecret: string;

/** The code an authenticator app would show now; the clock moves on so that each code is fresh. */
const code = () => {
  service.advance(30_000);
  return authenticatorCode(totpSecret, service.now());
};

async function newAccount(into: Tab) {
  email = `user${++counter}@example.org`;
  ({ totpSecret } = await into.call('signUp', email, PASSWORD));
  ok(await into.call('confirmSignUp', code()));
}

beforeEach(async () => {
  await context?.close();
  context = await site.browser.newContext();
  tab = await openTab(context);
  await newAccount(tab);
}, 60_000);

describe('account passkeys in Chromium', () => {
  it('adds (with a checked packed attestation), lists, signs in after the password and removes', async () => {
    expect(await tab.call('passkeysSupported')).toBe(true);
    const passwordSession = ok(await tab.call('startSignIn', email, PASSWORD));
    expect(passwordSession).toMatchObject({ passkey: false });
    const byCode = ok(await tab.call('finishWithCode', code()));

    // One changed byte of the attestation signature, and the passkey is refused.
    expect(failure(await tab.call('addPasskey', PASSWORD, 'Laptop', true)).code).toBe(
      'passkey_refused',
    );
    expect(await tab.call('lastAttestationFormat')).toBe('packed');
    const added = ok(await tab.call('addPasskey', PASSWORD, 'Laptop'));
    expect(await tab.call('lastAttestationFormat')).toBe('packed');
    expect(added).toMatchObject({ label: 'Laptop', lastUsedAt: null });
    const listed = ok(await tab.call('listPasskeys'));
    expect(listed).toEqual({ offered: true, passkeys: [added] });

    // Adding the same authenticator again is refused by the browser (the credential is excluded).
    const again = failure(await tab.call('addPasskey', PASSWORD, 'Again'));
    expect(again.name).toBe('InvalidStateError');
    expect(again.sentence).toBe('That passkey is already on this account.');

    ok(await tab.call('signOut'));
    expect(ok(await tab.call('startSignIn', email, PASSWORD))).toMatchObject({ passkey: true });
    const byPasskey = ok(await tab.call('signInWithPasskey'));
    expect(byPasskey).toEqual(byCode);
    expect(byPasskey.me.role).toBe('admin');
    expect(ok(await tab.call('listPasskeys')).passkeys[0]!.lastUsedAt).not.toBeNull();

    ok(await tab.call('removePasskey', added.id));
    expect(ok(await tab.call('listPasskeys')).passkeys).toEqual([]);
    expect(failure(await tab.call('removePasskey', added.id)).code).toBe('not_found');
  }, 60_000);

  it('refuses a changed signature, a replayed assertion and another account’s passkey', async () => {
    const first = { email, totpSecret };
    ok(await tab.call('startSignIn', email, PASSWORD));
    ok(await tab.call('finishWithCode', code()));
    ok(await tab.call('addPasskey', PASSWORD, 'Key'));
    ok(await tab.call('signOut'));

    ok(await tab.call('startSignIn', email, PASSWORD));
    expect(failure(await tab.call('signInWithPasskey', 'tampered')).code).toBe('bad_passkey');
    // Still at the code step: the passkey (or the code) finishes the sign-in.
    ok(await tab.call('signInWithPasskey'));
    const log = service.db
      .prepare<[string], { action: string; detail: string }>(
        `SELECT action, detail FROM audit_events
         WHERE account_id = (SELECT id FROM accounts WHERE email = ?) ORDER BY id DESC LIMIT 2`,
      )
      .all(email);
    expect(log).toEqual([
      { action: 'login', detail: '{"method":"passkey"}' },
      { action: 'login.failed', detail: '{"step":"passkey"}' },
    ]);
    ok(await tab.call('signOut'));

    ok(await tab.call('startSignIn', email, PASSWORD));
    expect(failure(await tab.call('replayAssertion')).code).toBe('no_challenge');
    ok(await tab.call('finishWithCode', code()));
    ok(await tab.call('signOut'));

    // A second account with a passkey on the same authenticator.
    await newAccount(tab);
    ok(await tab.call('startSignIn', email, PASSWORD));
    ok(await tab.call('finishWithCode', code()));
    const second = ok(await tab.call('addPasskey', PASSWORD, 'Second'));
    ok(await tab.call('signOut'));

    ok(await tab.call('startSignIn', first.email, PASSWORD));
    expect(failure(await tab.call('signInWithPasskey', { foreign: second.id })).code).toBe(
      'bad_passkey',
    );
    ok(await tab.call('signInWithPasskey'));
    // Nor can the first account remove the second one's passkey.
    expect(failure(await tab.call('removePasskey', second.id)).code).toBe('not_found');
  }, 90_000);

  it('refuses a passkey made on an origin the service does not list', async () => {
    ok(await tab.call('startSignIn', email, PASSWORD));
    ok(await tab.call('finishWithCode', code()));
    const listed = settings.origins.splice(0);
    try {
      settings.origins.push('http://localhost:1');
      expect(failure(await tab.call('addPasskey', PASSWORD, 'Elsewhere')).code).toBe(
        'passkey_refused',
      );
    } finally {
      settings.origins.splice(0, settings.origins.length, ...listed);
    }
    expect(ok(await tab.call('listPasskeys')).passkeys).toEqual([]);
  }, 60_000);

  it('reports a refused user verification with the cancel sentence', async () => {
    ok(await tab.call('startSignIn', email, PASSWORD));
    ok(await tab.call('finishWithCode', code()));
    await tab.setVerified!(false);
    const refused = failure(await tab.call('addPasskey', PASSWORD, 'Nope'));
    expect(refused.name).toBe('NotAllowedError');
    expect(refused.sentence).toBe(
      'That was cancelled, or it timed out. Try again and complete the prompt on your device.',
    );
    expect(ok(await tab.call('listPasskeys')).passkeys).toEqual([]);
  }, 60_000);

  it('registers one web device when two tabs unlock at once', async () => {
    ok(await tab.call('startSignIn', email, PASSWORD));
    ok(await tab.call('finishWithCode', code()));
    const other = await openTab(context, false);
    ok(await other.call('unlock', PASSWORD));
    const [a, b] = await Promise.all([tab.call('ensureWebDevice'), other.call('ensureWebDevice')]);
    expect(ok(a).deviceId).not.toBeNull();
    expect(ok(b).deviceId).toBe(ok(a).deviceId);
    expect(ok(b).devices).toBe(1);
    expect(ok(await other.call('storedWebDevice'))).toMatchObject({ deviceId: ok(a).deviceId });
  }, 60_000);
});
