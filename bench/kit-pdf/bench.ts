// Median time and size of each PDF file of a five-part emergency kit, in Node.
import { performance } from 'node:perf_hooks';
import { randomKey } from '../../web/core/crypto';
import { createKit } from '../../web/core/kits';
import { kitPdfs } from '../../web/kits/pdf';
import type { PrintableKit } from '../../web/kits/printable';

const RUNS = Number(process.env.BENCH_RUNS ?? 50);

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
}

const made = await createKit(await randomKey(), { m: 3, n: 5 });
const kit: PrintableKit = {
  m: 3,
  n: 5,
  delayDays: 7,
  owner: 'owner@example.com',
  issuedAt: new Date().toISOString(),
  parts: made.parts.map(({ x, words, code }) => ({ x, holder: `Holder ${x}`, words, code })),
};

const times: number[] = [];
let sizes: number[] = [];
for (let i = 0; i < RUNS; i++) {
  const start = performance.now();
  const files = kitPdfs(kit, 'https://vault.example');
  times.push((performance.now() - start) / files.length);
  sizes = files.map((file) => file.bytes.length);
}
console.log(`kit-pdf node: median ${median(times).toFixed(2)} ms per file over ${RUNS} runs`);
console.log(`kit-pdf node: median size ${median(sizes)} bytes per file (${sizes.join(', ')})`);
