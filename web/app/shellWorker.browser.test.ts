// The web build's service worker in Debian's Chromium, against the built
// browser pages served by the reference service on loopback.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildWebApp, openBrowserSite, type BrowserSite } from '../../service/testing/browserSite';

let site: BrowserSite;
let page: Page;
let origin: string;

beforeAll(async () => {
  site = await openBrowserSite({
    name: 'shell-worker',
    build: (pages) => buildWebApp(pages, false),
  });
  origin = site.origin;
  page = await site.browser.newPage();
  await page.goto(`${origin}/`);
  // Installed, active and in control of the page.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}, 180_000);

afterAll(() => site?.close());

async function cachedPaths(): Promise<string[]> {
  return page.evaluate(async () => {
    const cache = await caches.open('tessalock-shell-v1');
    return (await cache.keys()).map((request) => new URL(request.url).pathname);
  });
}

describe('the shell worker', () => {
  it('keeps the shell and never answers requests to the service', async () => {
    const answers: { path: string; fromWorker: boolean }[] = [];
    page.on('response', (response) =>
      answers.push({
        path: new URL(response.url()).pathname,
        fromWorker: response.fromServiceWorker(),
      }),
    );
    const status = await page.evaluate(async () => (await fetch('/api/me')).status);
    expect(status).toBe(401);
    await page.goto(`${origin}/privacy.html`);
    await page.goto(`${origin}/`);
    const api = answers.filter((answer) => answer.path.startsWith('/api/'));
    expect(api.length).toBeGreaterThan(0);
    expect(api.every((answer) => !answer.fromWorker)).toBe(true);
    const paths = await cachedPaths();
    expect(paths).toEqual(expect.arrayContaining(['/', '/manifest.webmanifest', '/icon.svg']));
    expect(paths.filter((path) => path.startsWith('/api/') || path.endsWith('.html'))).toEqual([]);
  });

  it('answers from its cache once the network is gone, except the service and own-file pages', async () => {
    await site.stopService();

    const vault = await page.goto(`${origin}/vault`);
    expect(vault?.fromServiceWorker()).toBe(true);
    expect(await vault?.text()).toContain('<div id="root"></div>');

    const api = await page.evaluate(() =>
      fetch('/api/me').then(
        () => 'answered',
        () => 'failed',
      ),
    );
    expect(api).toBe('failed');

    await expect(page.goto(`${origin}/privacy.html`)).rejects.toThrow();
  });
});
