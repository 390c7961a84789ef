// The web build that the service offers to browsers, in Debian's Chromium: the
// App alone at the service's own origin (named localhost, as WebAuthn refuses a
// bare IP address), signing in with a passkey from the DevTools virtual
// authenticator. The passkey is added beforehand on a helper page of the same
// origin that holds the real client modules.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { PasskeySettings } from '../../service/passkeys/settings';
import {
  buildPasskeyPage,
  buildWebApp,
  callPasskeyPage,
  okOf,
  openBrowserSite,
  openPasskeyPage,
  type BrowserSite,
} from '../../service/testing/browserSite';
import { addVirtualAuthenticator } from '../../service/testing/chromium';
import { authenticatorCode } from '../../service/testing/testService';

const PASSWORD = 'a password long enough';
const CANCELLED =
  'That was cancelled, or it timed out. Try again and complete the prompt on your device.';

let site: BrowserSite;
const settings: PasskeySettings = { rpId: 'localhost', origins: [], attestation: 'direct' };

beforeAll(async () => {
  site = await openBrowserSite({
    name: 'browser-entry',
    build: async (pages) => {
      await buildWebApp(pages);
      await buildPasskeyPage(join(pages, 'helper'), '/helper/');
    },
    passkeys: settings,
  });
}, 180_000);

afterAll(() => site?.close());

const code = (secret: string) => {
  site.service.advance(30_000);
  return authenticatorCode(secret, site.service.now());
};

/** An account with a passkey on the tab's virtual authenticator; the tab ends signed out. */
async function accountWithPasskey(helper: Page, email: string) {
  await openPasskeyPage(helper, `${site.origin}/helper/index.html`);
  const { totpSecret } = await callPasskeyPage(helper, 'signUp', email, PASSWORD);
  okOf(await callPasskeyPage(helper, 'confirmSignUp', code(totpSecret)));
  okOf(await callPasskeyPage(helper, 'startSignIn', email, PASSWORD));
  okOf(await callPasskeyPage(helper, 'finishWithCode', code(totpSecret)));
  okOf(await callPasskeyPage(helper, 'addPasskey', PASSWORD, 'Laptop'));
  okOf(await callPasskeyPage(helper, 'signOut'));
}

async function enterCredentials(page: Page, email: string) {
  await page.getByLabel('Email', { exact: true }).fill(email);
  await page.getByLabel('Password', { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
}

describe('the browser entry in Chromium', () => {
  it('signs in with a passkey, and shows a refused prompt as cancelled', async () => {
    const context = await site.browser.newContext();
    const page = await context.newPage();
    const { setVerified } = await addVirtualAuthenticator(context, page);
    await accountWithPasskey(page, 'pat@example.org');

    await page.goto(`${site.origin}/`);
    // The page works without a host bridge: no desktop core, the page's own origin.
    expect(await page.evaluate(() => '__tessalockHost' in window)).toBe(false);
    await enterCredentials(page, 'pat@example.org');
    await setVerified(false);
    await page.getByRole('button', { name: 'Use a passkey' }).click();
    await expect.poll(() => page.getByRole('alert').textContent()).toBe(CANCELLED);

    await setVerified(true);
    await page.getByRole('button', { name: 'Use a passkey' }).click();
    await page.waitForURL(`${site.origin}/vault`);
    await page.getByRole('navigation', { name: 'Main' }).waitFor();
    await context.close();
  }, 120_000);
});
