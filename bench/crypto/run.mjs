// Benchmarks the web client's file encryption and password derivation in Node
// and in headless Chromium beside the system's libsodium doing the same work.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const here = import.meta.dirname;
const root = resolve(here, '../..');
const work = mkdtempSync(join(tmpdir(), 'crypto-bench-'));
const bundle = join(work, 'bundle');
// 64 MiB in 4 MiB chunks, the best of 3 rounds; one round of one chunk in the smoke run
// (BENCH_SMOKE=1, as bench/smoke.ts reads it).
const workload =
  process.env.BENCH_SMOKE === '1' ? { chunkCount: 1, rounds: 1 } : { chunkCount: 16, rounds: 3 };

function buildNative() {
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'libsodium'])
    .toString()
    .trim()
    .split(/\s+/);
  const binary = join(work, 'native_bench');
  execFileSync(
    'g++',
    ['-O2', '-std=c++20', join(here, 'native_bench.cpp'), '-o', binary, ...flags],
    { stdio: 'inherit' },
  );
  return binary;
}

function buildWorkload() {
  execFileSync('npx', ['vite', 'build', '--config', join(here, 'vite.config.ts')], {
    cwd: root,
    env: { ...process.env, BENCH_OUT: bundle },
    stdio: 'inherit',
  });
}

async function inChromium() {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
  try {
    const page = await browser.newPage();
    await page.goto('about:blank');
    await page.addScriptTag({ path: join(bundle, 'workload.iife.js') });
    return await page.evaluate((job) => globalThis.cryptoBench.run(job), workload);
  } finally {
    await browser.close();
  }
}

try {
  const binary = buildNative();
  buildWorkload();
  const native = JSON.parse(
    execFileSync(binary, [String(workload.chunkCount), String(workload.rounds)]).toString(),
  );
  const node = await (
    await import(pathToFileURL(join(bundle, 'workload.es.js')).href)
  ).run(workload);
  const browser = await inChromium();

  const row = (label, key, unit) => {
    const cells = [native, node, browser].map((r) => r[key].toFixed(1).padStart(9));
    const ratio = (web) => (web[key] / native[key]).toFixed(2).padStart(7);
    console.log(
      `${label.padEnd(34)}${cells[0]}${cells[1]}${ratio(node)}${cells[2]}${ratio(browser)}  ${unit}`,
    );
  };
  console.log(
    `${''.padEnd(34)}${'native'.padStart(9)}${'node'.padStart(9)}${'ratio'.padStart(7)}${'chromium'.padStart(9)}${'ratio'.padStart(7)}`,
  );
  row(
    `file encryption, ${workload.chunkCount * 4} MiB in 4 MiB`,
    'encryptMiBps',
    'MiB/s (ratio = web / native)',
  );
  row('Argon2id default record (3, 64 MiB)', 'argon2idMs', 'ms (ratio = web / native)');
  console.log(
    `libsodium: native ${execFileSync('pkg-config', ['--modversion', 'libsodium']).toString().trim()}; best of ${workload.rounds} round(s) each`,
  );
} finally {
  rmSync(work, { recursive: true, force: true });
}
