// The web build's service worker in Debian's Chromium, against the built
// browser pages served by the reference service on loopback.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestService, type TestService } from '../../service/testing/testService';

const ROOT = resolve(import.meta.dirname, '../..');

let pages: string;
let service: TestService | undefined;
let browser: Browser;
let page: Page;
let origin: string;

beforeAll(async () => {
  pages = await mkdtemp(join(tmpdir(), 'shell-worker-'));
  await build({
    configFile: resolve(ROOT, 'vite.config.ts'),
    mode: 'web',
    logLevel: 'silent',
    build: { outDir: pages, emptyOutDir: true, minify: false },
  });
  service = await startTestService(':memory:', { pages });
  origin = `http://127.0.0.1:${service.port}`;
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
  page = await browser.newPage();
  await page.goto(`${origin}/`);
  // Installed, active and in control of the page.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}, 180_000);

afterAll(async () => {
  await browser?.close();
  await service?.close();
  if (pages) await rm(pages, { recursive: true, force: true });
});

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
    await service?.close();
    service = undefined;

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
