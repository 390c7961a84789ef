// Median time and size of each PDF file of a five-part emergency kit, in Node
// and, unless --node is given, in the app's own page (needs `make build`,
// Xvfb and WebKitWebDriver). Both write the same kit.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { randomKey } from '../../web/core/crypto';
import { createKit } from '../../web/core/kits';
import { kitPdfs } from '../../web/kits/pdf';
import type { PrintableKit } from '../../web/kits/printable';
import { sized } from '../smoke';
import { buildBenchPage, median, output } from '../support';

const RUNS = Number(process.env.BENCH_RUNS ?? sized(50, 1));
const ORIGIN = 'https://vault.example';

function report(where: string, times: number[], sizes: number[]) {
  console.log(`kit-pdf ${where}: median ${median(times).toFixed(2)} ms per file over ${RUNS} runs`);
  console.log(
    `kit-pdf ${where}: median size ${median(sizes)} bytes per file (${sizes.join(', ')})`,
  );
}

async function inWebView(kit: PrintableKit): Promise<{ times: number[]; sizes: number[] }> {
  const work = mkdtempSync(join(tmpdir(), 'kit-pdf-bench-'));
  try {
    buildBenchPage(import.meta.dirname, work);
    const job = { bundle: join(work, 'webview.js'), kit, origin: ORIGIN, runs: RUNS };
    return JSON.parse(
      await output('python3', [join(import.meta.dirname, 'webview.py')], JSON.stringify(job)),
    ) as { times: number[]; sizes: number[] };
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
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
  const files = kitPdfs(kit, ORIGIN);
  times.push((performance.now() - start) / files.length);
  sizes = files.map((file) => file.bytes.length);
}
report('node', times, sizes);

if (!process.argv.includes('--node')) {
  const page = await inWebView(kit);
  report('web view', page.times, page.sizes);
  // The same kit and date must give the same bytes in both.
  if (page.sizes.join() !== sizes.join()) throw new Error('the web view wrote other files');
}
