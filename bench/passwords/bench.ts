// Benchmarks the passwords module and the health check over one large vault.
import { performance } from 'node:perf_hooks';
import type { Session } from '../../web/core/account';
import { newBoxKeyPair, randomKey } from '../../web/core/crypto';
import { normaliseItem } from '../../web/core/items';
import { fakeVaultService } from '../../web/core/sync/testing';
import { encodeBase32, periodCode, totpCode, totpEntries, totpItem } from '../../web/core/otp';
import {
  narrowingSearch,
  openPasswords,
  passwordIndex,
  scopeMarks,
  type PasswordsClient,
} from '../../web/passwords/passwords';
import { sized } from '../smoke';
import { median, percentile } from '../support';

const SIZES = (process.env.BENCH_SIZES ?? sized('10000,100000', '50')).split(',').map(Number);
const RUNS = Number(process.env.BENCH_RUNS ?? sized(5, 1));
const OPENS = Number(process.env.BENCH_OPENS ?? sized(3, 1));
const CODES = Number(process.env.BENCH_CODES ?? sized(1_000, 5));
const TICKS = Number(process.env.BENCH_TICKS ?? sized(60, 2));
const WORD = 'travel';

async function medianMs(runs: number, work: () => unknown): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await work();
    times.push(performance.now() - start);
  }
  return median(times);
}

const vmk = await randomKey();
const keyPair = await newBoxKeyPair();
const session = { vmk, keyPair, me: { id: 'bench' } } as unknown as Session;
const words = ['alpha', 'bank', 'cloud', 'delta', 'email', 'forum', 'travel', 'hosting'];

/** A service with one "Passwords" vault of `items` items in four folders; one in ten a note. */
async function seeded(items: number) {
  const service = fakeVaultService();
  const home = await service.addPersonalVault(vmk, 'home', 'Passwords');
  const folders = ['Work', 'Home', 'Banking', 'Shopping'];
  const keys = [];
  for (const [index, name] of folders.entries())
    keys.push(await service.addFolder(home, `f${index}`, 'home', name));
  for (let i = 0; i < items; i++) {
    const folder = i % folders.length;
    await service.addItem(
      keys[folder]!,
      `item-${i}`,
      `f${folder}`,
      normaliseItem({
        v: 2,
        type: i % 10 === 0 ? 'note' : 'login',
        title: `${words[i % words.length]} ${i}`,
        fields: { username: `user${i}@example.org`, password: `pw-${i}` },
        uris: [{ uri: `https://${words[i % words.length]}${i}.example`, match: 'domain' }],
      }),
    );
  }
  return service;
}

const titleOrder = new Intl.Collator();
let healthClient: PasswordsClient | undefined;
for (const items of SIZES) {
  const service = await seeded(items);
  const open = await medianMs(OPENS, () => openPasswords(service.http, { ...session }));
  const client = await openPasswords(service.http, { ...session });
  healthClient ??= client;

  // What the screen does once for each view of the client, then at each keystroke.
  let index = passwordIndex(client);
  const build = await medianMs(RUNS, () => {
    index = passwordIndex(client);
  });
  const keys: number[] = [];
  // The work each keystroke did before: a search of every item, then a copy of
  // the matches sorted by title.
  const copyAndSort: number[] = [];
  let rows = 0;
  for (let run = 0; run < RUNS; run++) {
    const search = narrowingSearch(index);
    const marks = scopeMarks(index);
    for (let length = 1; length <= WORD.length; length++) {
      const typed = WORD.slice(0, length);
      let start = performance.now();
      rows = search(typed, marks).listed.length;
      keys.push(performance.now() - start);
      start = performance.now();
      const found = client.search(typed, { touch: false });
      [...found].sort((a, b) => titleOrder.compare(a.value.title, b.value.title));
      copyAndSort.push(performance.now() - start);
    }
  }
  console.log(`\nPasswords module over ${items} items (${index.rows.length} readable rows), ms`);
  console.log(`first openPasswords, median of ${OPENS}       ${open.toFixed(1)}`);
  console.log(`rows placed and sorted (once per view), median ${build.toFixed(1)}`);
  console.log(
    `keystroke typing "${WORD}" (last: ${rows} rows): median ${median(keys).toFixed(2)}, p95 ${percentile(keys, 0.95).toFixed(2)}`,
  );
  console.log(
    `before, search and sort per keystroke:       median ${median(copyAndSort).toFixed(2)}, p95 ${percentile(copyAndSort, 0.95).toFixed(2)}`,
  );
}

// The authenticator's tick over CODES codes: before, each row read its secret
// and computed its code every second; now each code is made once per period
// from the secret read once, and the tick works out only the seconds left.
{
  const items = Array.from({ length: CODES }, (_, index) => {
    const secret = new Uint8Array(10);
    new DataView(secret.buffer).setUint32(0, index * 2654435761);
    secret[9] = index & 0xff;
    return {
      id: `code-${index}`,
      folderId: 'f',
      value: totpItem({
        issuer: `Issuer ${index}`,
        account: `bob.${index}@example.net`,
        uri: `otpauth://totp/Issuer%20${index}:bob?secret=${encodeBase32(secret)}&issuer=Issuer%20${index}`,
      }),
    };
  });
  const entries = totpEntries(items);
  // A start on a period, so that the first tick turns it and the others do not.
  const start = Math.ceil(Date.now() / 30_000) * 30_000;
  const tick = (second: number, work: (now: number) => void) => {
    const begun = performance.now();
    work(start + second * 1000);
    return performance.now() - begun;
  };
  const before = Array.from({ length: TICKS }, (_, second) =>
    tick(second, (now) => {
      for (const entry of entries) totpCode(entry.value.totp!, now);
    }),
  );
  let left = 0;
  const after = Array.from({ length: TICKS }, (_, second) =>
    tick(second, (now) => {
      for (const entry of entries) {
        const secret = entry.parsed!;
        const seconds = Math.floor(now / 1000);
        left += secret.period - (seconds % secret.period);
        periodCode(secret, Math.floor(seconds / secret.period));
      }
    }),
  );
  console.log(`\nAuthenticator tick over ${CODES} codes (all of them, not only those drawn), ms`);
  console.log(`before, every code every second:   median ${median(before).toFixed(2)}`);
  console.log(`a tick within a period:            median ${median(after.slice(1)).toFixed(3)}`);
  console.log(
    `the tick that turns the period:    ${after[0]!.toFixed(2)} (${left > 0 ? 'ok' : '?'})`,
  );
}

// The health check of every login, with the real estimator and site list, and
// the breach check against the reference service's range route on loopback.
// "longest task" is the event loop's largest delay while the check ran: the
// longest stretch between two yields.
const { strength } = await import('../../web/core/health/strength');
const { totpSites } = await import('../../web/health/totpSites');
const { checkHealth, createBreachCheck, totpSiteIndex } = await import('../../web/core/health');
const { healthRows } = await import('../../web/passwords/passwords');
const { createService } = await import('../../service/service');
const { monitorEventLoopDelay } = await import('node:perf_hooks');

const rangeService = await createService({ db: ':memory:', port: 0 });
const rows = healthRows(healthClient!);
const sites = totpSiteIndex(totpSites);
async function healthRun(breaches: boolean) {
  const delay = monitorEventLoopDelay({ resolution: 1 });
  let peakRss = process.memoryUsage().rss;
  let requests = 0;
  const pwned = breaches
    ? createBreachCheck({
        fetch: (input, init) => {
          requests += 1;
          return fetch(input, init);
        },
        base: rangeService.url,
      })
    : undefined;
  delay.enable();
  const start = performance.now();
  const result = await checkHealth(rows, {
    strength,
    pwned,
    totpSites: sites,
    onProgress: (done) => {
      if (done % 250 === 0) peakRss = Math.max(peakRss, process.memoryUsage().rss);
    },
  });
  const total = performance.now() - start;
  delay.disable();
  return { total, longest: delay.max / 1e6, peakRss, requests, result };
}
for (const breaches of [false, true]) {
  const run = await healthRun(breaches);
  console.log(
    `health check of ${run.result.checked} logins, ${breaches ? 'with' : 'without'} breaches ` +
      `(${run.requests} range requests): total ${run.total.toFixed(0)} ms, ` +
      `longest task ${run.longest.toFixed(1)} ms, peak RSS ${(run.peakRss / 2 ** 20).toFixed(0)} MiB`,
  );
}
await rangeService.close();
