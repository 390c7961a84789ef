// Benchmarks the passwords module over one large vault.
import { performance } from 'node:perf_hooks';
import type { Session } from '../../web/core/account';
import { newBoxKeyPair, randomKey } from '../../web/core/crypto';
import { normaliseItem } from '../../web/core/items';
import { fakeVaultService } from '../../web/core/sync/testing';
import { openPasswords, passwordRows } from '../../web/passwords/passwords';

const ITEMS = Number(process.env.BENCH_ITEMS ?? 10_000);
const RUNS = Number(process.env.BENCH_RUNS ?? 50);
const OPENS = Number(process.env.BENCH_OPENS ?? 5);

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
