// Median time and size of each PDF file of a five-part emergency kit, in Node
// and, unless --node is given, in the app's own page (needs `make build`,
// Xvfb and WebKitWebDriver). Both write the same kit.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { randomKey } from '../../web/core/crypto';
import { createKit } from '../../web/core/kits';
import { kitPdfs } from '../../web/kits/pdf';
import type { PrintableKit } from '../../web/kits/printable';

const RUNS = Number(process.env.BENCH_RUNS ?? 50);
const ORIGIN = 'https://vault.example';
const ROOT = join(import.meta.dirname, '../..');

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
}

function report(where: string, times: number[], sizes: number[]) {
  console.log(`kit-pdf ${where}: median ${median(times).toFixed(2)} ms per file over ${RUNS} runs`);
  console.log(
    `kit-pdf ${where}: median size ${median(sizes)} bytes per file (${sizes.join(', ')})`,
  );
}

/** Runs a command and answers its output; its errors are shown only when it fails. */
function output(command: string, args: string[], input: string): Promise<string> {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'pipe'] });
    let text = '';
    let errors = '';
    child.stdout.on('data', (chunk: Buffer) => (text += chunk.toString()));
    child.stderr.on('data', (chunk: Buffer) => (errors += chunk.toString()));
    child.on('error', reject);
    child.on('close', (status) =>
      status === 0
        ? resolve(text)
        : reject(new Error(`${command} ended with ${status}:\n${errors}`)),
    );
    child.stdin.end(input);
  });
}

async function inWebView(kit: PrintableKit): Promise<{ times: number[]; sizes: number[] }> {
  const work = mkdtempSync(join(tmpdir(), 'kit-pdf-bench-'));
  try {
    execFileSync(
      'npx',
      ['vite', 'build', '--config', join(import.meta.dirname, 'vite.config.ts')],
      { cwd: ROOT, env: { ...process.env, BENCH_OUT: work }, stdio: 'inherit' },
    );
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
