// Benchmarks the passwords module and the health check over one large vault.
import { performance } from 'node:perf_hooks';
import type { Session } from '../../web/core/account';
import { newBoxKeyPair, randomKey } from '../../web/core/crypto';
import { normaliseItem } from '../../web/core/items';
import { fakeVaultService } from '../../web/core/sync/testing';
import { openPasswords, passwordRows } from '../../web/passwords/passwords';
import { sized } from '../smoke';

const ITEMS = Number(process.env.BENCH_ITEMS ?? sized(10_000, 50));
const RUNS = Number(process.env.BENCH_RUNS ?? sized(50, 1));
const OPENS = Number(process.env.BENCH_OPENS ?? sized(5, 1));

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
}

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
const service = fakeVaultService();
const home = await service.addPersonalVault(vmk, 'home', 'Passwords');
const folders = ['Work', 'Home', 'Banking', 'Shopping'];
const keys = [];
for (const [index, name] of folders.entries())
  keys.push(await service.addFolder(home, `f${index}`, 'home', name));
const words = ['alpha', 'bank', 'cloud', 'delta', 'email', 'forum', 'games', 'hosting'];
for (let i = 0; i < ITEMS; i++) {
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

const open = await medianMs(OPENS, () => openPasswords(service.http, { ...session }));
const client = await openPasswords(service.http, { ...session });
const rowCount = passwordRows(client).rows.length;
const empty = await medianMs(RUNS, () => passwordRows(client));
const letter = await medianMs(RUNS, () => passwordRows(client, { query: 'b' }));

console.log(`Passwords module over ${ITEMS} items (${rowCount} logins), median (ms)`);
console.log(`first openPasswords (${OPENS} runs)   ${open.toFixed(1)}`);
console.log(`passwordRows, empty query         ${empty.toFixed(2)}`);
console.log(`passwordRows, query "b"           ${letter.toFixed(2)}`);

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
const rows = healthRows(client);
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
