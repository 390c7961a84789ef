// The passwords and authenticator screens in the app and in headless Chromium
// on the same build, over 10,000 logins and 1,000 codes synced from the
// reference service (in-process, loopback; it also serves the browser build of
// the pages, dist-web, to Chromium). The app is driven through WebKitWebDriver by
// screens_app.py; both sign in by their controls and run screensPage.ts.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { confirmSignUpTotp, signUp } from '../../web/core/account';
import { createHttp } from '../../web/core/api';
import { encryptJson } from '../../web/core/crypto';
import { normaliseItem } from '../../web/core/items';
import { createFolder, createVault, saveItem, type OpsFolder } from '../../web/core/operations';
import { encodeBase32, totpCode, totpItem } from '../../web/core/otp';
import type { ItemValue } from '../../web/core/items';
import { createService } from '../../service/service';
import { authenticatorCode, cookieJarFetch } from '../../service/testing/testService';
import {
  CHROMIUM_FLAGS,
  median,
  output,
  percentile,
  printRatioTable,
  ROOT,
  signInOnPage,
  type RatioRow,
} from '../support';
import { profiled } from '../profile';
import { traced } from '../trace';
import { sized } from '../smoke';
import type { RedrawResult, SearchResult } from './screensPage';

const LOGINS = Number(process.env.BENCH_ITEMS ?? sized(10_000, 50));
const CODES = Number(process.env.BENCH_CODES ?? sized(1_000, 5));
const RUNS = Number(process.env.BENCH_RUNS ?? sized(5, 1));
const SECONDS = Number(process.env.BENCH_SECONDS ?? sized(20, 3));
const WORD = 'travel';
const EMAIL = 'bench@example.com';
const PASSWORD = 'passwords screens benchmark';
const WORDS = ['Bank', 'Mail', 'Shop', 'Forum', 'Cloud', 'Travel', 'Games', 'News'];

interface Results {
  window: [number, number] | null;
  search: SearchResult;
  redraw: RedrawResult;
}

/** Saves `count` items made by `value` into `folder`, many requests at a time. */
async function fill(
  http: ReturnType<typeof createHttp>,
  folder: OpsFolder,
  count: number,
  value: (index: number) => ItemValue,
): Promise<void> {
  let next = 0;
  const worker = async () => {
    while (next < count) {
      const index = next++;
      await saveItem(http, folder, { value: value(index) });
    }
  };
  await Promise.all(Array.from({ length: 32 }, worker));
}

/**
 * Saves `count` logins into `folder`: the first through the service, the rest
 * straight into its database beside it, sealed the same way, so that 100,000
 * take seconds instead of many minutes.
 */
async function fillLogins(
  http: ReturnType<typeof createHttp>,
  db: Awaited<ReturnType<typeof createService>>['db'],
  folder: OpsFolder,
  count: number,
): Promise<void> {
  const idOf = (index: number) => `login-${String(index).padStart(6, '0')}`;
  await saveItem(http, folder, { id: idOf(0), value: login(0) });
  const insert = db.prepare(
    'INSERT INTO items (id, folder_id, version, ciphertext, seq) SELECT ?, folder_id, 1, ?, seq FROM items WHERE id = ?',
  );
  const rows: [string, string][] = [];
  for (let index = 1; index < count; index++)
    rows.push([idOf(index), await encryptJson(folder.key, idOf(index), login(index))]);
  db.transaction(() => {
    for (const [id, ciphertext] of rows) insert.run(id, ciphertext, idOf(0));
  })();
}

const login = (index: number): ItemValue => {
  const word = WORDS[index % WORDS.length]!;
  return normaliseItem({
    v: 2,
    type: 'login',
    title: `${word} ${index}`,
    fields: { username: `ann.${index}@example.org`, password: `pw-${index}` },
    uris: [{ uri: `https://${word.toLowerCase()}${index}.example.com/`, match: 'domain' }],
    favourite: index % 50 === 0,
  });
};

/** An account of the authenticator with its own secret. */
const code = (index: number): ItemValue => {
  const secret = new Uint8Array(10);
  new DataView(secret.buffer).setUint32(0, index * 2654435761);
  secret[9] = index & 0xff;
  const issuer = `Issuer ${index}`;
  return totpItem({
    issuer,
    account: `bob.${index}@example.net`,
    uri: `otpauth://totp/${encodeURIComponent(issuer)}:bob.${index}%40example.net?secret=${encodeBase32(secret)}&issuer=${encodeURIComponent(issuer)}`,
  });
};

async function inChromium(
  url: string,
  code: () => string,
  bundle: string,
  job: { search: unknown; redraw: unknown },
  window: [number, number],
): Promise<Results> {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: CHROMIUM_FLAGS,
  });
  try {
    const page = await browser.newPage({ viewport: { width: window[0], height: window[1] } });
    page.setDefaultTimeout(180_000);
    await signInOnPage(page, url, { email: EMAIL, password: PASSWORD, code });
    await page.evaluate(bundle);
    const call = <T>(name: string, argument: unknown) =>
      page.evaluate(
        ([name, argument]) =>
          (
            globalThis as unknown as {
              passwordsScreensBench: Record<string, (a: unknown) => unknown>;
            }
          ).passwordsScreensBench[name as string]!(argument) as Promise<T>,
        [name, argument] as const,
      );
    const search = await traced(browser, page, () =>
      profiled(page, () => call<SearchResult>('search', job.search)),
    );
    const redraw = await call<RedrawResult>('redraw', job.redraw);
    return { window, search, redraw };
  } finally {
    await browser.close();
  }
}

function table(app: Results, browser: Results) {
  const keys = (r: Results, length?: number, part: 'ms' | 'script' | 'layout' = 'ms') =>
    r.search.keys
      .filter((key) => length === undefined || key.typed.length === length)
      .map((key) => key[part]);
  const rows: RatioRow<Results>[] = [];
  for (let length = 1; length <= WORD.length; length++) {
    const typed = WORD.slice(0, length);
    rows.push([
      `search "${typed}" (${app.search.keys.find((key) => key.typed === typed)?.rows ?? 0} rows): median`,
      (r) => median(keys(r, length)),
      'ms',
    ]);
    rows.push(
      ['  of which script, median', (r) => median(keys(r, length, 'script')), 'ms'],
      ['  script + style/layout, median', (r) => median(keys(r, length, 'layout')), 'ms'],
    );
  }
  rows.push(
    ['search, every keystroke: median', (r) => median(keys(r)), 'ms'],
    ['search, every keystroke: 95th percentile', (r) => percentile(keys(r), 0.95), 'ms'],
    [
      '  of which script (event, render), median',
      (r) => median(keys(r, undefined, 'script')),
      'ms',
    ],
    [
      '  of which script, 95th percentile',
      (r) => percentile(keys(r, undefined, 'script'), 0.95),
      'ms',
    ],
    ['  script + style/layout, median', (r) => median(keys(r, undefined, 'layout')), 'ms'],
    [
      '  script + style/layout, 95th percentile',
      (r) => percentile(keys(r, undefined, 'layout'), 0.95),
      'ms',
    ],
    [`codes redraw (${CODES}): script, median`, (r) => median(r.redraw.script), 'ms'],
    ['codes redraw: script + style/layout, median', (r) => median(r.redraw.layout), 'ms'],
    ['codes redraw: script + style/layout, p95', (r) => percentile(r.redraw.layout, 0.95), 'ms'],
    ['codes redraw: longest task while watching', (r) => r.redraw.longestTask, 'ms'],
  );
  printRatioTable(rows, app, browser, { label: 48, column: 12 });
  console.log(
    `\n${LOGINS} logins; ${RUNS} typing runs of "${WORD}"; ${app.redraw.script.length} redraws (app), ${browser.redraw.script.length} (Chromium) over ${SECONDS} s, ${app.redraw.drawn} of ${app.redraw.codes} codes drawn; window ${app.window?.join('x') ?? 'unknown'}`,
  );
}

const work = mkdtempSync(join(tmpdir(), 'passwords-screens-bench-'));
// Interrupted, the app's driver and the browser end with their own handlers;
// this leaves no folder behind.
process.once('SIGINT', () => {
  rmSync(work, { recursive: true, force: true });
  process.exit(130);
});
// The service's clock runs ahead for each sign-in, so that every authenticator
// code falls in a later step than the one before.
let ahead = 0;
const now = () => Date.now() + ahead;
try {
  await build({
    configFile: false,
    logLevel: 'error',
    build: {
      outDir: work,
      emptyOutDir: false,
      minify: false,
      lib: {
        entry: join(import.meta.dirname, 'screensPage.ts'),
        name: 'passwordsScreensBenchBundle',
        formats: ['iife'],
        fileName: () => 'page.js',
      },
    },
  });
  const bundlePath = join(work, 'page.js');
  const service = await createService({
    db: join(work, 'service.sqlite'),
    port: 0,
    now,
    pages: join(ROOT, 'dist-web'),
  });
  try {
    const http = createHttp({ base: service.url, fetch: cookieJarFetch().fetch });
    const created = await signUp(http, { email: EMAIL, password: PASSWORD });
    const session = await confirmSignUpTotp(http, created, totpCode(created.totpSecret).code);
    const seeding = performance.now();
    const passwords = await createVault(http, session, 'Passwords');
    await fillLogins(
      http,
      service.db,
      await createFolder(http, passwords, 'Logins', undefined, 'list'),
      LOGINS,
    );
    const codes = await createVault(http, session, 'Codes');
    await fill(http, await createFolder(http, codes, 'Accounts', undefined, 'list'), CODES, code);
    console.log(
      `seeded ${LOGINS} logins and ${CODES} codes in ${((performance.now() - seeding) / 1000).toFixed(1)} s`,
    );
    const job = { search: { word: WORD, runs: RUNS }, redraw: { codes: CODES, seconds: SECONDS } };

    ahead = 60_000;
    // A profile or a trace is Chromium's alone: the app is left out.
    const profiling = !!process.env.BENCH_PROFILE || !!process.env.BENCH_TRACE;
    if (!profiling) console.log('measuring in the app…');
    const app: Results = profiling
      ? {
          window: null,
          search: { keys: [] },
          redraw: { codes: 0, drawn: 0, script: [], layout: [], longestTask: 0 },
        }
      : (JSON.parse(
          await output(
            'python3',
            [join(import.meta.dirname, 'screens_app.py')],
            JSON.stringify({
              origin: service.url,
              email: EMAIL,
              password: PASSWORD,
              // The app's side makes the code when its page asks: the app may be slow to start.
              authenticator: { secret: created.totpSecret, aheadMs: ahead },
              bundle: bundlePath,
              ...job,
            }),
            4000,
          ),
        ) as Results);

    ahead = 150_000;
    console.log('measuring in Chromium…');
    const browser = await inChromium(
      service.url,
      () => authenticatorCode(created.totpSecret, now()),
      readFileSync(bundlePath, 'utf8'),
      job,
      app.window ?? [1280, 800],
    );
    if (profiling) {
      for (const key of browser.search.keys)
        console.log(
          `Chromium: "${key.typed}" ${key.rows} rows ${key.ms.toFixed(1)} ms (script ${key.script.toFixed(1)}, with style/layout ${key.layout.toFixed(1)})`,
        );
    } else table(app, browser);
  } finally {
    await service.close();
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
