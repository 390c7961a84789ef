// Page frames in Debian's Chromium: real sign-in and sign-up pages served over
// https on loopback under mapped host names, frame descriptors taken from the
// real frames, and a test deliverer that fills those frames.
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer, type Server } from 'node:https';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, BrowserContext, Frame as PageFrame, Page } from 'playwright-core';
import { launchChromium } from '../../../service/testing/chromium';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startTestService, type TestService } from '../../../service/testing/testService';
import { login, signedInCore } from '../testing';
import type { CoreOptions } from '../types';
import type { Frame } from './frameState';

const fixtures = join(import.meta.dirname, 'fixtures');
const pages: Record<string, string> = {
  'www.shop.test/login': 'login.html',
  'www.shop.test/join': 'join.html',
  'auth.shop.test/frame.html': 'frame.html',
  'pay.other.test/frame.html': 'frame.html',
};

let certs: string;
let site: Server;
let service: TestService;
let browser: Browser;

beforeAll(async () => {
  certs = await mkdtemp(join(tmpdir(), 'frame-pages-'));
  const key = join(certs, 'key.pem');
  const cert = join(certs, 'cert.pem');
  // A throwaway certificate; the browser is told to accept it.
  execFileSync(
    'openssl',
    [
      'req',
      '-x509',
      '-newkey',
      'ec',
      '-pkeyopt',
      'ec_paramgen_curve:P-256',
      '-nodes',
      '-subj',
      '/CN=shop.test',
      '-days',
      '1',
      '-keyout',
      key,
      '-out',
      cert,
    ],
    { stdio: 'ignore' },
  );
  site = createServer(
    { key: await readFile(key), cert: await readFile(cert) },
    (request, response) => {
      const host = (request.headers.host ?? '').replace(/:\d+$/, '');
      const file = pages[`${host}${new URL(request.url ?? '/', 'https://x').pathname}`];
      if (!file) {
        response.writeHead(404).end();
        return;
      }
      void readFile(join(fixtures, file)).then((body) =>
        response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(body),
      );
    },
  );
  await new Promise<void>((resolve) => site.listen(0, '127.0.0.1', resolve));
  const { port } = site.address() as AddressInfo;
  service = await startTestService();
  browser = await launchChromium([
    '--ignore-certificate-errors',
    `--host-resolver-rules=MAP *.shop.test 127.0.0.1:${port}, MAP *.other.test 127.0.0.1:${port}`,
  ]);
}, 120_000);

afterAll(async () => {
  await browser?.close();
  // Nothing to close when the set-up failed before the server started.
  if (site) await new Promise((resolve) => site!.close(resolve));
  await service?.close();
  if (certs) await rm(certs, { recursive: true, force: true });
});

let context: BrowserContext;
beforeEach(async () => {
  await context?.close();
  context = await browser.newContext({ ignoreHTTPSErrors: true });
});

const TAB = 7;
let emails = 0;

/** The page's frames in document order: the top frame is 0. */
function framesOf(page: Page): PageFrame[] {
  const main = page.mainFrame();
  return [main, ...main.childFrames()];
}

function descriptor(page: Page, frame: PageFrame): Frame {
  return {
    page: true,
    tabId: TAB,
    frameId: framesOf(page).indexOf(frame),
    url: frame.url(),
    topUrl: page.url(),
  };
}

const frameOf = (page: Page, host: string): PageFrame =>
  framesOf(page).find((frame) => new URL(frame.url()).hostname === host)!;

/** Fills the addressed frame's fields as a browser extension's content script would. */
function testDeliverer(page: () => Page): NonNullable<CoreOptions['deliver']> {
  return async (tabId, frameId, message) => {
    const frame = framesOf(page())[frameId];
    const { type, username, password } = message as Record<string, string>;
    if (tabId !== TAB || !frame || (type !== 'fill' && type !== 'autofill'))
      return { filled: false, reason: 'no_frame' };
    const field = frame.locator('input[type=password]');
    if ((await field.count()) === 0) return { filled: false, reason: 'no_field' };
    if (username !== undefined) await frame.locator('input[name=username]').fill(username);
    await field.fill(password ?? '');
    return { filled: true };
  };
}

async function open(path: string): Promise<Page> {
  const page = await context.newPage();
  await page.goto(`https://www.shop.test/${path}`);
  return page;
}

const value = <T = Record<string, unknown>>(reply: unknown): T => {
  const r = reply as { ok: boolean; value: T; error?: unknown };
  if (!r.ok) throw new Error(`failed: ${JSON.stringify(r.error)}`);
  return r.value;
};
const failure = (status: number, code: string) => ({ ok: false, error: { status, code } });
const panel: Frame = { page: false, tabId: TAB, frameId: 0, url: '', topUrl: '' };

async function coreFor(page: () => Page, withDeliverer = true) {
  const made = await signedInCore({
    service,
    email: `browser${++emails}@example.com`,
    extra: withDeliverer ? { deliver: testDeliverer(page) } : {},
  });
  const { client } = await made.core.ensureOpen();
  const folderId = await client.ensureBaseList('Passwords');
  const id = await client.save({
    folderId,
    value: login(
      'Shop',
      { username: 'ann@shop.test', password: 'pw-shop' },
      { uris: [{ uri: 'https://shop.test', match: 'domain' }] },
    ),
  });
  await client.sync();
  return { ...made, client, id };
}

const fieldValues = (frame: PageFrame) =>
  frame.evaluate(() =>
    Array.from(document.querySelectorAll('input'), (input) => (input as HTMLInputElement).value),
  );

describe('page frames in Chromium', () => {
  it('refuses the cross-site frame, fills the same-site frame once confirmed, and remembers a top-frame fill', async () => {
    const page = await open('login');
    const { core, id } = await coreFor(() => page);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    await frameOf(page, 'pay.other.test').waitForLoadState();
    await frameOf(page, 'auth.shop.test').waitForLoadState();
    expect(framesOf(page)).toHaveLength(3);

    const cross = frameOf(page, 'pay.other.test');
    const crossMenu = value<{ nonce: string }>(
      await core.handleFrame({ type: 'c.menu' }, descriptor(page, cross)),
    );
    expect(
      value(await core.handleFrame({ type: 'menu.items', nonce: crossMenu.nonce }, panel)),
    ).toMatchObject({
      frame: 'cross-site',
      host: 'pay.other.test',
      topHost: 'www.shop.test',
    });
    expect(
      await core.handleFrame(
        { type: 'menu.fill', nonce: crossMenu.nonce, id, confirmed: true },
        panel,
      ),
    ).toEqual(failure(403, 'cross_site_frame'));
    expect(await fieldValues(cross)).toEqual(['', '']);

    const same = frameOf(page, 'auth.shop.test');
    const sameMenu = value<{ nonce: string }>(
      await core.handleFrame({ type: 'c.menu' }, descriptor(page, same)),
    );
    expect(
      value(await core.handleFrame({ type: 'menu.items', nonce: sameMenu.nonce }, panel)),
    ).toMatchObject({
      frame: 'same-site',
      items: [{ id, title: 'Shop', username: 'ann@shop.test' }],
    });
    expect(await core.handleFrame({ type: 'menu.fill', nonce: sameMenu.nonce, id }, panel)).toEqual(
      failure(409, 'confirm_frame'),
    );
    expect(
      value(
        await core.handleFrame(
          { type: 'menu.fill', nonce: sameMenu.nonce, id, confirmed: true },
          panel,
        ),
      ),
    ).toEqual({
      filled: true,
    });
    expect(await fieldValues(same)).toEqual(['ann@shop.test', 'pw-shop']);
    expect(
      value(await core.handle({ type: 'autofillSetting', pageUrl: page.url() })),
    ).toMatchObject({ remembered: false });

    const topMenu = value<{ nonce: string }>(
      await core.handleFrame({ type: 'c.menu' }, descriptor(page, page.mainFrame())),
    );
    expect(
      value(await core.handleFrame({ type: 'menu.fill', nonce: topMenu.nonce, id }, panel)),
    ).toEqual({ filled: true });
    expect(await fieldValues(page.mainFrame())).toEqual(['ann@shop.test', 'pw-shop']);
    expect(value(await core.handle({ type: 'autofillSetting', pageUrl: page.url() }))).toEqual({
      host: 'www.shop.test',
      remembered: true,
      auto: true,
    });

    // The remembered choice fills the reloaded page by itself, in the top frame only.
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    expect(await fieldValues(page.mainFrame())).toEqual(['', '']);
    expect(
      value(await core.handleFrame({ type: 'c.autofill' }, descriptor(page, page.mainFrame()))),
    ).toEqual({ filled: true });
    expect(await fieldValues(page.mainFrame())).toEqual(['ann@shop.test', 'pw-shop']);
    await frameOf(page, 'auth.shop.test').waitForLoadState();
    expect(
      value(
        await core.handleFrame(
          { type: 'c.autofill' },
          descriptor(page, frameOf(page, 'auth.shop.test')),
        ),
      ),
    ).toEqual({
      filled: false,
      reason: 'none',
    });
  }, 60_000);

  it('saves a submitted form as a login, and "never" stops the offers for the site', async () => {
    const page = await open('login');
    const { core, client } = await coreFor(() => page);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    const submit = async (username: string, password: string) => {
      await page.locator('#signin input[name=username]').fill(username);
      await page.locator('#signin input[name=password]').fill(password);
      await page.locator('#signin button').click();
      await page.waitForFunction(() => document.body.dataset.submitted === 'true');
      const sent = await page.evaluate(
        () => (window as unknown as { submitted: Record<string, string> }).submitted,
      );
      await page.evaluate(() => delete document.body.dataset.submitted);
      return core.handleFrame({ type: 'c.submitted', ...sent }, descriptor(page, page.mainFrame()));
    };

    const offer = value<{ offer: string; nonce: string }>(await submit('bob@shop.test', 'pw-bob'));
    expect(offer.offer).toBe('save');
    expect(
      value(await core.handleFrame({ type: 'c.ready' }, descriptor(page, page.mainFrame()))),
    ).toEqual(offer);
    expect(
      value(await core.handleFrame({ type: 'save.offer', nonce: offer.nonce }, panel)),
    ).toMatchObject({
      kind: 'save',
      host: 'www.shop.test',
      username: 'bob@shop.test',
      folders: [expect.objectContaining({ name: 'Passwords', isDefault: true })],
    });
    const saved = value<{ done: string; id: string }>(
      await core.handleFrame({ type: 'save.answer', nonce: offer.nonce, answer: 'save' }, panel),
    );
    expect(saved.done).toBe('save');
    expect(client.item(saved.id)!.value).toMatchObject({
      v: 2,
      type: 'login',
      title: 'www.shop.test',
      fields: { username: 'bob@shop.test', password: 'pw-bob', notes: '' },
      uris: [{ uri: 'https://www.shop.test', match: 'domain' }],
    });
    // The same credentials again: stored already, nothing to offer.
    expect(value(await submit('bob@shop.test', 'pw-bob'))).toEqual({ offer: null });

    const next = value<{ offer: string; nonce: string }>(await submit('carl@shop.test', 'pw-carl'));
    expect(
      value(
        await core.handleFrame({ type: 'save.answer', nonce: next.nonce, answer: 'never' }, panel),
      ),
    ).toEqual({
      done: 'never',
    });
    expect(value(await submit('dora@shop.test', 'pw-dora'))).toEqual({ offer: null });
  }, 60_000);

  it('fills a generated password into the sign-up page', async () => {
    const page = await open('join');
    const { core } = await coreFor(() => page);
    const menu = value<{ nonce: string }>(
      await core.handleFrame(
        { type: 'c.menu', signup: true, canGenerate: true },
        descriptor(page, page.mainFrame()),
      ),
    );
    expect(
      value(await core.handleFrame({ type: 'menu.items', nonce: menu.nonce }, panel)),
    ).toMatchObject({
      state: 'unlocked',
      signup: true,
      canGenerate: true,
      items: [],
    });
    const made = value<{ value: string; minLength: number }>(
      await core.handleFrame(
        { type: 'menu.make', nonce: menu.nonce, length: 16, lower: true, digits: true },
        panel,
      ),
    );
    expect(made.value).toMatch(/^[a-z0-9]{16}$/);
    expect(
      value(
        await core.handleFrame(
          { type: 'menu.generate', nonce: menu.nonce, value: made.value },
          panel,
        ),
      ),
    ).toEqual({
      filled: true,
    });
    expect(await page.locator('input[name=password]').inputValue()).toBe(made.value);
  }, 60_000);

  it('without a deliverer nothing is filled: 409 "not_filled"', async () => {
    const page = await open('login');
    const { core, id } = await coreFor(() => page, false);
    const menu = value<{ nonce: string }>(
      await core.handleFrame({ type: 'c.menu' }, descriptor(page, page.mainFrame())),
    );
    expect(await core.handleFrame({ type: 'menu.fill', nonce: menu.nonce, id }, panel)).toEqual(
      failure(409, 'not_filled'),
    );
    expect(await fieldValues(page.mainFrame())).toEqual(['', '']);
  }, 60_000);
});
