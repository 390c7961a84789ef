// Benchmarks the vault page over one large list, in the app and in headless
// Chromium on the same sources. The reference service runs in-process on
// loopback and also serves the browser build of the pages (dist-web) to Chromium; the app
// is driven through WebKitWebDriver by app.py. Both sign in by their controls
// and run the same page script (page.ts).
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { chromium } from 'playwright-core';
import { confirmSignUpTotp, signUp } from '../../web/core/account';
import { createHttp } from '../../web/core/api';
import { b64uEncode } from '../../web/core/crypto';
import { totpCode } from '../../web/core/otp';
import { normaliseItem } from '../../web/core/items';
import {
  attachFile,
  createFolder,
  createVault,
  saveItem,
  type OpsFolder,
} from '../../web/core/operations';
import { createService } from '../../service/service';
import { authenticatorCode, cookieJarFetch } from '../../service/testing/testService';
import {
  buildBenchPage,
  CHROMIUM_FLAGS,
  median,
  output,
  percentile,
  printRatioTable,
  signInOnPage,
  type RatioRow,
} from '../support';
import { profiled } from '../profile';
import { sized } from '../smoke';
import type { FolderKey, ListAt } from './page';

// List sizes, one list each: BENCH_ITEMS=10000,100000 by default.
const SIZES = (process.env.BENCH_ITEMS ?? sized('10000,100000', '50')).split(',').map(Number);
const RUNS = Number(process.env.BENCH_RUNS ?? sized(3, 1));
// A long list is scrolled for at most this many frames.
const SCROLL_FRAMES = Number(process.env.BENCH_SCROLL_FRAMES ?? sized(1500, 100));
// Memory is read again after this long idle, once the engine has given back its garbage.
const SETTLE_SECONDS = Number(process.env.BENCH_SETTLE_SECONDS ?? sized(30, 1));
const PICTURE_EVERY = 100;
const ROOT = join(import.meta.dirname, '../..');
const EMAIL = 'bench@example.com';
const PASSWORD = 'vault page benchmark';
const AT_VAULT = 'Bench';
const WORDS = ['Bank', 'Mail', 'Shop', 'Forum', 'Cloud', 'Travel', 'Games', 'News'];

interface Results {
  window: [number, number] | null;
  open: { inPage: number; painted: number }[];
  /** The list's answer alone, fetched and parsed. */
  answer: number[];
  fetch: number[];
  scroll: { frames: number[]; height: number };
  select: number[];
  /** Before the list is opened: the passwords client holds every item. */
  memoryBefore: Record<string, [string, number]>;
  memory: Record<string, [string, number]>;
  /** `SETTLE_SECONDS` after the last step. */
  memorySettled: Record<string, [string, number]>;
}

const title = (index: number) => `${WORDS[index % WORDS.length]} ${index}`;

/** A small opaque PNG, as a phone photo stand-in. */
const picture = readFileSync(join(ROOT, 'tests/e2e/fixtures/picture.png'));

async function seed(
  http: ReturnType<typeof createHttp>,
  folder: OpsFolder,
  items: number,
): Promise<void> {
  let next = 0;
  const worker = async () => {
    while (next < items) {
      const index = next++;
      const word = WORDS[index % WORDS.length]!;
      const saved = await saveItem(http, folder, {
        id: `item-${items}-${String(index).padStart(6, '0')}`,
        value: normaliseItem({
          v: 2,
          type: 'login',
          title: title(index),
          fields: { username: `ann.${index}@example.org`, password: `pw-${index}` },
          uris: [{ uri: `https://${word.toLowerCase()}${index}.example.com/`, match: 'domain' }],
          favourite: index % 50 === 0,
        }),
      });
      if (index % PICTURE_EVERY === 0) {
        await attachFile(http, folder, saved, {
          name: `photo-${index}.png`,
          type: 'image/png',
          data: new Blob([picture]),
        });
      }
    }
  };
  await Promise.all(Array.from({ length: 32 }, worker));
}

/** Processes whose environment holds `entry` ("NAME=value"): a browser and every helper it started. */
function withEnvironment(entry: string): number[] {
  const found: number[] = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (readFileSync(`/proc/${name}/environ`, 'utf8').split('\0').includes(entry))
        found.push(Number(name));
    } catch {
      // Gone meanwhile, or not ours to read.
    }
  }
  return found;
}

/** The given processes and everything below them, from /proc. */
function withDescendants(roots: number[]): number[] {
  const children = new Map<number, number[]>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(name)]);
    } catch {
      // Gone meanwhile.
    }
  }
  const found = new Set<number>();
  const pending = [...roots];
  while (pending.length) {
    const pid = pending.pop()!;
    if (found.has(pid)) continue;
    found.add(pid);
    pending.push(...(children.get(pid) ?? []));
  }
  return [...found];
}

/** "chromium" with the process's type when it has one. */
function chromiumLabel(pid: number): string {
  try {
    const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
    const type = args.find((arg) => arg.startsWith('--type='))?.slice(7);
    return type ? `chromium ${type}` : 'chromium';
  } catch {
    return 'chromium';
  }
}

function pssKib(pid: number): number {
  try {
    const line = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
      .split('\n')
      .find((one) => one.startsWith('Pss:'));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
}

async function inChromium(
  url: string,
  code: () => string,
  bundle: string,
  at: ListAt,
  folder: FolderKey,
  titles: string[],
  window: [number, number],
): Promise<Results> {
  // Every process of the browser carries this in its environment.
  const tag = `VAULT_PAGE_BENCH=${process.pid}`;
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: CHROMIUM_FLAGS,
    env: { ...process.env, VAULT_PAGE_BENCH: String(process.pid) },
  });
  try {
    const page = await browser.newPage({ viewport: { width: window[0], height: window[1] } });
    page.setDefaultTimeout(120_000);
    await signInOnPage(page, url, { email: EMAIL, password: PASSWORD, code });
    await page.evaluate(bundle);
    const call = <T>(name: string, argument: unknown) =>
      page.evaluate(
        ([name, argument]) =>
          (globalThis as unknown as { vaultPageBench: Record<string, (a: unknown) => unknown> })
            .vaultPageBench[name as string]!(argument) as Promise<T>,
        [name, argument] as const,
      );
    const memoryNow = () => {
      const memory: Results['memory'] = {};
      for (const member of withDescendants(withEnvironment(tag)))
        memory[member] = [chromiumLabel(member), pssKib(member)];
      return memory;
    };
    await call('toVaultTop', at);
    const memoryBefore = memoryNow();
    const open: Results['open'] = [];
    for (let run = 0; run < RUNS; run++) open.push(await call('openList', at));
    const answer: number[] = [];
    for (let run = 0; run < RUNS; run++)
      answer.push((await call<{ ms: number }>('fetchAnswer', folder)).ms);
    const fetch: number[] = [];
    for (let run = 0; run < RUNS; run++)
      fetch.push((await call<{ ms: number }>('fetchAndDecrypt', folder)).ms);
    await call('startScroll', SCROLL_FRAMES);
    let scroll: Results['scroll'] | null = null;
    while (!scroll) {
      await new Promise((resolve) => setTimeout(resolve, 1000));
      scroll = await call<Results['scroll'] | null>('scrollResult', null);
    }
    const select: number[] = [];
    await profiled(page, async () => {
      for (const one of titles) select.push(await call<number>('select', one));
    });
    const memory = memoryNow();
    await new Promise((resolve) => setTimeout(resolve, SETTLE_SECONDS * 1000));
    const memorySettled = memoryNow();
    return { window, open, answer, fetch, scroll, select, memoryBefore, memory, memorySettled };
  } finally {
    await browser.close();
  }
}

const totalMiB = (memory: Results['memory']) =>
  Object.values(memory).reduce((sum, [, kib]) => sum + kib, 0) / 1024;

function table(app: Results, browser: Results) {
  const rows: RatioRow<Results>[] = [
    ['open list: rows painted (median)', (r) => median(r.open.map((o) => o.painted)), 'ms'],
    ['open list: rows in the page (median)', (r) => median(r.open.map((o) => o.inPage)), 'ms'],
    ['  the answer, fetched and parsed (median)', (r) => median(r.answer), 'ms'],
    [
      '  from the answer to painted (median)',
      (r) => median(r.open.map((o) => o.painted)) - median(r.answer),
      'ms',
    ],
    ['fetch + decryption without the page (median)', (r) => median(r.fetch), 'ms'],
    ['scroll: frame time median', (r) => median(r.scroll.frames), 'ms'],
    ['scroll: frame time 95th percentile', (r) => percentile(r.scroll.frames, 0.95), 'ms'],
    ['scroll: longest frame', (r) => Math.max(...r.scroll.frames), 'ms'],
    ['scroll: frames over 50 ms', (r) => r.scroll.frames.filter((ms) => ms > 50).length, ''],
    ['select an item: view painted (median)', (r) => median(r.select), 'ms'],
    ['memory before the list is opened (PSS)', (r) => totalMiB(r.memoryBefore), 'MiB'],
    ['memory (PSS, all processes)', (r) => totalMiB(r.memory), 'MiB'],
    [`  the same ${SETTLE_SECONDS} s later`, (r) => totalMiB(r.memorySettled), 'MiB'],
  ];
  printRatioTable(rows, app, browser, { label: 42, column: 14 }, (unit) => (unit === '' ? 0 : 1));
  console.log(
    `\nscrolled ${app.scroll.height} px in ${app.scroll.frames.length} frames (app), ${browser.scroll.height} px in ${browser.scroll.frames.length} frames (Chromium); window ${app.window?.join('x') ?? 'unknown'}`,
  );
  const processes = (r: Results, memory = r.memory) =>
    Object.values(memory)
      .filter(([, kib]) => kib >= 1024)
      .map(([name, kib]) => `${name} ${(kib / 1024).toFixed(0)}`)
      .join(', ');
  console.log(`app processes (MiB): ${processes(app)}`);
  console.log(`Chromium processes (MiB): ${processes(browser)}`);
  console.log(`app processes settled (MiB): ${processes(app, app.memorySettled)}`);
  console.log(`Chromium processes settled (MiB): ${processes(browser, browser.memorySettled)}`);
  console.log(`app processes before the list (MiB): ${processes(app, app.memoryBefore)}`);
  console.log(
    `Chromium processes before the list (MiB): ${processes(browser, browser.memoryBefore)}`,
  );
}

const work = mkdtempSync(join(tmpdir(), 'vault-page-bench-'));
// The service's clock runs ahead for each sign-in, so that every authenticator
// code falls in a later step than the one before.
let ahead = 0;
const now = () => Date.now() + ahead;
try {
  buildBenchPage(import.meta.dirname, work);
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
    const vault = await createVault(http, session, AT_VAULT);
    for (const items of SIZES) {
      const at: ListAt = { vault: AT_VAULT, list: `Everything ${items}`, rows: items };
      const folder = await createFolder(http, vault, at.list, undefined, 'list');
      const seeding = performance.now();
      await seed(http, folder, items);
      console.log(
        `\n${items} items: seeded (${Math.ceil(items / PICTURE_EVERY)} with a picture) in ${((performance.now() - seeding) / 1000).toFixed(1)} s`,
      );
      const folderKey: FolderKey = {
        id: folder.id,
        key: await b64uEncode(folder.key!),
        keyVersion: folder.keyVersion,
      };
      const titles = [1, items / 4, items / 2, (3 * items) / 4 + 1, items - 100]
        .map(Math.floor)
        .filter((index) => index >= 0 && index < items)
        .map(title);

      ahead += 90_000;
      // A profile is Chromium's alone: the app is left out.
      const profiling = !!process.env.BENCH_PROFILE;
      const app = profiling
        ? null
        : (JSON.parse(
            await output(
              'python3',
              [join(import.meta.dirname, 'app.py')],
              JSON.stringify({
                origin: service.url,
                email: EMAIL,
                password: PASSWORD,
                // The app's side makes the code when its page asks: the app may be slow to start.
                authenticator: { secret: created.totpSecret, aheadMs: ahead },
                bundle: bundlePath,
                at,
                folder: folderKey,
                titles,
                runs: RUNS,
                scrollFrames: SCROLL_FRAMES,
                settleSeconds: SETTLE_SECONDS,
              }),
              4000,
            ),
          ) as Results);

      ahead += 90_000;
      const browser = await inChromium(
        service.url,
        () => authenticatorCode(created.totpSecret, now()),
        readFileSync(bundlePath, 'utf8'),
        at,
        folderKey,
        titles,
        app?.window ?? [1280, 800],
      );
      if (app) table(app, browser);
      else
        console.log(
          `Chromium: selecting, ms: ${browser.select.map((ms) => ms.toFixed(1)).join(', ')}`,
        );
    }
  } finally {
    await service.close();
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
