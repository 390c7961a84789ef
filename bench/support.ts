// What the benchmarks share: the median of their figures, an account signed up
// on the reference service, the bundle of a benchmark's page side, the
// output of the helper program that measures in an engine, and where the web
// build's workers are served.
import { execFileSync, spawn } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { createHttp } from '../web/core/api';
import { createAccountKeys } from '../web/core/crypto';
import { fastKdf, weak } from '../web/core/crypto/testing';
import { authenticatorCode, cookieJarFetch } from '../service/testing/testService';

export const ROOT = join(import.meta.dirname, '..');
/** Headless Chromium as the benchmarks run it beside the app. */
export const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-dev-shm-usage',
];

export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
}

export function percentile(values: number[], share: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))]!;
}

/**
 * Signs in on the pages at `url` by their controls, as a user would, and waits for the vault.
 * A `code` given as a function is asked once the page wants the code, so that a slow start
 * cannot outlast it.
 */
export async function signInOnPage(
  page: Page,
  url: string,
  account: { email: string; password: string; code: string | (() => string) },
): Promise<void> {
  await page.goto(`${url}/`);
  await page.getByLabel('Email', { exact: true }).fill(account.email);
  await page.getByLabel('Password', { exact: true }).fill(account.password);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
  const field = page.getByLabel('Code from your authenticator app');
  await field.waitFor();
  await field.fill(typeof account.code === 'string' ? account.code : account.code());
  await page.getByRole('button', { name: 'Continue', exact: true }).click();
  await page.waitForURL('**/vault');
  await page.getByText('Search vaults').waitFor();
}

/**
 * Signs up `email` on the service at `base` (cheap key derivation, weak keys)
 * and confirms its authenticator with the code of `now`.
 */
export async function signUpBenchAccount(base: string, email: string, now = Date.now) {
  const http = createHttp({ base, fetch: cookieJarFetch().fetch });
  const { record, authKey, session } = await createAccountKeys('benchmark password', fastKdf, weak);
  const { totpSecret } = await http.post<{ totpSecret: string }>('/api/signup', {
    email,
    authKey,
    record,
  });
  const me = await http.post<{ id: string }>('/api/signup/totp', {
    code: authenticatorCode(totpSecret, now()),
  });
  return { http, record, authKey, session, totpSecret, id: me.id };
}

/** One measure of a benchmark table: its label, how to read it from a run, and its unit. */
export type RatioRow<R> = [label: string, read: (run: R) => number, unit: string];

/**
 * Prints each measure for the app and Chromium (or the two sides named in `heads`) beside
 * their ratio (app/Chromium).
 */
export function printRatioTable<R>(
  rows: RatioRow<R>[],
  app: R,
  browser: R,
  widths: { label: number; column: number },
  digits: (unit: string) => number = () => 1,
  heads: [string, string] = ['app', 'Chromium'],
): void {
  const cell = (value: number, unit: string) => `${value.toFixed(digits(unit))} ${unit}`;
  const { label: width, column } = widths;
  const [ours, theirs] = heads;
  console.log(
    `\n${'measure'.padEnd(width)}${ours.padStart(column)}${theirs.padStart(column)}${`${ours}/${theirs}`.padStart(14)}`,
  );
  for (const [label, read, unit] of rows) {
    const [a, b] = [read(app), read(browser)];
    const ratio = b > 0 ? (a / b).toFixed(2) : '–';
    console.log(
      `${label.padEnd(width)}${cell(a, unit).padStart(column)}${cell(b, unit).padStart(column)}${ratio.padStart(14)}`,
    );
  }
}

/** Bundles a benchmark's page side with the vite.config.ts of `folder` into `out`. */
export function buildBenchPage(folder: string, out: string): void {
  execFileSync('npx', ['vite', 'build', '--config', join(folder, 'vite.config.ts')], {
    cwd: ROOT,
    env: { ...process.env, BENCH_OUT: out },
    stdio: 'inherit',
  });
}

/**
 * Runs a command without blocking this process, whose service it talks to, and
 * answers its output. Its errors (the sandbox's bus and the app talk there) are
 * shown only when it fails, the last `errorTail` characters of them; "live"
 * passes them through as they come, for commands that report their progress
 * there.
 */
export function output(
  command: string,
  args: string[],
  input: string,
  errorTail: number | 'live' = Infinity,
): Promise<string> {
  return new Promise((resolve, reject) => {
    const live = errorTail === 'live';
    const child = spawn(command, args, { stdio: ['pipe', 'pipe', live ? 'inherit' : 'pipe'] });
    let text = '';
    let errors = '';
    child.stdout.on('data', (chunk: Buffer) => (text += chunk.toString()));
    child.stderr?.on('data', (chunk: Buffer) => (errors += chunk.toString()));
    child.on('error', reject);
    child.on('close', (status) =>
      status === 0
        ? resolve(text)
        : reject(
            new Error(
              `${command} ${args.join(' ')} ended with ${status}` +
                (live ? '' : `:\n${errors.slice(-errorTail)}`),
            ),
          ),
    );
    child.stdin.end(input);
  });
}

/** The path the pages serve a worker of the web build at, by the start of its file's name. */
export function builtWorker(name: string): string {
  const file = readdirSync(join(ROOT, 'dist', 'assets')).find(
    (entry) => entry.startsWith(`${name}-`) && entry.endsWith('.js'),
  );
  if (!file) throw new Error(`no ${name} in dist/assets: run \`make build\` first`);
  return `/assets/${file}`;
}
