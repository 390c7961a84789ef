// Built pages served with the API by a test service, and Chromium to open
// them: what the browser suites start from.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { build } from 'vite';
import type { PasskeySettings } from '../passkeys/settings';
import { launchChromium } from './chromium';
import type { Outcome } from './passkeyPage';
import { startTestService, type TestService } from './testService';

const ROOT = resolve(import.meta.dirname, '../..');

export interface BrowserSite {
  /** The folder the pages were built into. */
  pages: string;
  service: TestService;
  browser: Browser;
  /** The service's origin, named localhost: WebAuthn refuses a bare IP address. */
  origin: string;
  /** Takes the service down early, as when the network is gone. */
  stopService(): Promise<void>;
  close(): Promise<void>;
}

/**
 * Builds the pages into a fresh folder, serves them with a test service and
 * starts Chromium. The service's origin joins `passkeys.origins`, if given.
 */
export async function openBrowserSite(options: {
  name: string;
  build(pages: string): Promise<void>;
  passkeys?: PasskeySettings;
}): Promise<BrowserSite> {
  const pages = await mkdtemp(join(tmpdir(), `${options.name}-`));
  let service: TestService | undefined;
  let browser: Browser | undefined;
  const stopService = async () => {
    const running = service;
    service = undefined;
    await running?.close();
  };
  const close = async () => {
    await browser?.close();
    await stopService();
    await rm(pages, { recursive: true, force: true });
  };
  try {
    await options.build(pages);
    const started = await startTestService(':memory:', { pages, passkeys: options.passkeys });
    service = started;
    const origin = `http://localhost:${started.port}`;
    options.passkeys?.origins.push(origin);
    browser = await launchChromium();
    return { pages, service: started, browser, origin, stopService, close };
  } catch (error) {
    await close();
    throw error;
  }
}

/** The web build, as the service offers it to browsers. */
export async function buildWebApp(outDir: string, minify = true): Promise<void> {
  await build({
    configFile: join(ROOT, 'vite.config.ts'),
    mode: 'web',
    logLevel: 'silent',
    build: { outDir, emptyOutDir: true, minify },
  });
}

/**
 * The helper page that holds the real client modules behind
 * `window.tessalock`, built into `outDir` and served at `base`.
 */
export async function buildPasskeyPage(outDir: string, base = '/'): Promise<void> {
  await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      outDir,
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
    join(outDir, 'index.html'),
    `<!doctype html><html><head><title>passkeys</title></head><body><script type="module" src="${base}page.js"></script></body></html>`,
  );
}

type PageApi = Window['tessalock'];

/** Opens the helper page in `page` and waits until its modules are ready. */
export async function openPasskeyPage(page: Page, address: string): Promise<void> {
  await page.goto(address);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
}

/** Calls one function of the helper page open in `page`. */
export function callPasskeyPage<K extends keyof PageApi>(
  page: Page,
  name: K,
  ...args: Parameters<PageApi[K]>
): Promise<Awaited<ReturnType<PageApi[K]>>> {
  return page.evaluate(
    ([name, args]) => (window.tessalock[name] as (...a: unknown[]) => unknown)(...args),
    [name, args] as const,
  ) as never;
}

/** The value of a successful outcome; a failure throws. */
export function okOf<T>(outcome: Outcome<T>): T {
  if ('failed' in outcome) throw new Error(`failed: ${JSON.stringify(outcome.failed)}`);
  return outcome.ok;
}
