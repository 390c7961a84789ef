// The web build that the service offers to browsers, in Debian's Chromium: the
// App alone at the service's own origin (named localhost, as WebAuthn refuses a
// bare IP address), signing in with a passkey from the DevTools virtual
// authenticator. The passkey is added beforehand on a helper page of the same
// origin that holds the real client modules.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { PasskeySettings } from '../../service/passkeys/settings';
import type { Outcome } from '../../service/testing/passkeyPage';
import {
  authenticatorCode,
  startTestService,
  type TestService,
} from '../../service/testing/testService';

const ROOT = resolve(import.meta.dirname, '../..');
const PASSWORD = 'a password long enough';
const CANCELLED =
  'That was cancelled, or it timed out. Try again and complete the prompt on your device.';

let pages: string;
let service: TestService;
let browser: Browser;
let origin: string;
const settings: PasskeySettings = { rpId: 'localhost', origins: [], attestation: 'direct' };

beforeAll(async () => {
  pages = await mkdtemp(join(tmpdir(), 'browser-entry-'));
  await build({
    configFile: join(ROOT, 'vite.config.ts'),
    mode: 'web',
    logLevel: 'silent',
    build: { outDir: pages, emptyOutDir: true },
  });
  await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      outDir: join(pages, 'helper'),
      emptyOutDir: true,
      minify: false,
      lib: {
        entry: join(ROOT, 'service/testing/passkeyPage.ts'),
        formats: ['es'],
        fileName: 'page',
      },
    },
  });
  await writeFile(
    join(pages, 'helper', 'index.html'),
    '<!doctype html><html><body><script type="module" src="/helper/page.js"></script></body></html>',
  );
  service = await startTestService(':memory:', { pages, passkeys: settings });
  origin = `http://localhost:${service.port}`;
  settings.origins.push(origin);
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-dev-shm-usage',
    ],
  });
}, 180_000);

afterAll(async () => {
  await browser?.close();
  await service?.close();
  if (pages) await rm(pages, { recursive: true, force: true });
});

const code = (secret: string) => {
  service.advance(30_000);
  return authenticatorCode(secret, service.now());
};

/** An account with a passkey on the tab's virtual authenticator; the tab ends signed out. */
async function accountWithPasskey(helper: Page, email: string) {
  await helper.goto(`${origin}/helper/index.html`);
  await helper.waitForFunction(() => document.body.dataset.ready === 'true');
  const call = async (name: string, ...args: unknown[]) => {
    const answer = (await helper.evaluate(
      ([name, args]) =>
        (window.tessalock as unknown as Record<string, (...a: unknown[]) => unknown>)[name]!(
          ...args,
        ),
      [name, args] as const,
    )) as Outcome<unknown> | Record<string, string>;
    if ('failed' in answer) throw new Error(`${name}: ${JSON.stringify(answer.failed)}`);
    return ('ok' in answer ? answer.ok : answer) as Record<string, string>;
  };
  const { totpSecret } = await call('signUp', email, PASSWORD);
  await call('confirmSignUp', code(totpSecret!));
  await call('startSignIn', email, PASSWORD);
  await call('finishWithCode', code(totpSecret!));
  await call('addPasskey', PASSWORD, 'Laptop');
  await call('signOut');
}

async function virtualAuthenticator(context: BrowserContext, page: Page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('WebAuthn.enable');
  const { authenticatorId } = await cdp.send('WebAuthn.addVirtualAuthenticator', {
    options: {
      protocol: 'ctap2',
      transport: 'internal',
      hasResidentKey: true,
      hasUserVerification: true,
      isUserVerified: true,
      automaticPresenceSimulation: true,
    },
  });
  return (verified: boolean) =>
    cdp.send('WebAuthn.setUserVerified', { authenticatorId, isUserVerified: verified });
}

async function enterCredentials(page: Page, email: string) {
  await page.getByLabel('Email', { exact: true }).fill(email);
  await page.getByLabel('Password', { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
}

describe('the browser entry in Chromium', () => {
  it('signs in with a passkey, and shows a refused prompt as cancelled', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const setVerified = await virtualAuthenticator(context, page);
    await accountWithPasskey(page, 'pat@example.org');

    await page.goto(`${origin}/`);
    // The page works without a host bridge: no desktop core, the page's own origin.
    expect(await page.evaluate(() => '__tessalockHost' in window)).toBe(false);
    await enterCredentials(page, 'pat@example.org');
    await setVerified(false);
    await page.getByRole('button', { name: 'Use a passkey' }).click();
    await expect.poll(() => page.getByRole('alert').textContent()).toBe(CANCELLED);

    await setVerified(true);
    await page.getByRole('button', { name: 'Use a passkey' }).click();
    await page.waitForURL(`${origin}/vault`);
    await page.getByRole('navigation', { name: 'Main' }).waitFor();
    await context.close();
  }, 120_000);
});
