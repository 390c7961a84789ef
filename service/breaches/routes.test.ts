import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { rangeSwitches } from '../config';
import { createService, type RunningService } from '../service';
import type { RangeOptions } from './routes';

let service: RunningService | undefined;
afterEach(() => service?.close());

const sha1 = (text: string) => createHash('sha1').update(text).digest('hex').toUpperCase();

async function start(range?: RangeOptions) {
  service = await createService({ db: ':memory:', port: 0, ...(range ? { range } : {}) });
  return service.url;
}

const lines = (text: string) => text.split('\r\n').filter(Boolean);

describe('GET /range/:prefix', () => {
  it('answers the suffixes of its prefix with counts, to anyone', async () => {
    const url = await start();
    const hash = sha1('password');
    const response = await fetch(`${url}/range/${hash.slice(0, 5)}`);
    expect(response.status).toBe(200);
    expect(response.headers.get('access-control-allow-origin')).toBe('*');
    expect(response.headers.get('content-type')).toMatch(/^text\/plain/);
    const found = lines(await response.text());
    for (const line of found) expect(line).toMatch(/^[0-9A-F]{35}:[1-9]\d*$/);
    const count = Number(found.find((line) => line.startsWith(hash.slice(5)))?.split(':')[1]);
    expect(count).toBeGreaterThan(1_000_000);
  });

  it('adds count-0 lines only when asked for padding, keeping the real ones', async () => {
    const url = await start();
    const prefix = sha1('password').slice(0, 5);
    const plain = lines(await (await fetch(`${url}/range/${prefix.toLowerCase()}`)).text());
    const padded = lines(
      await (await fetch(`${url}/range/${prefix}`, { headers: { 'Add-Padding': 'true' } })).text(),
    );
    expect(padded.length).toBeGreaterThanOrEqual(800);
    expect(padded.filter((line) => !line.endsWith(':0'))).toEqual(plain);
    for (const line of padded) expect(line).toMatch(/^[0-9A-F]{35}:\d+$/);
  });

  it.each(['ABCD', 'ABCDEF', 'ABCDG', 'ABCD%20', 'AB.CD'])(
    'refuses the prefix %j with 400, readable by any page',
    async (prefix) => {
      const url = await start();
      const response = await fetch(`${url}/range/${prefix}`);
      expect(response.status).toBe(400);
      expect(response.headers.get('access-control-allow-origin')).toBe('*');
    },
  );

  it('fails while its test switch is on, and records what each request carried', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'range-'));
    try {
      const failFile = join(folder, 'fail');
      const log = join(folder, 'log');
      const url = await start(
        rangeSwitches({
          TESSALOCK_SERVICE_RANGE_FAIL_WHILE: failFile,
          TESSALOCK_SERVICE_RANGE_LOG: log,
        }),
      );
      expect((await fetch(`${url}/range/ABCDE`)).status).toBe(200);
      writeFileSync(failFile, '');
      const failed = await fetch(`${url}/range/ABCDE`, {
        headers: { 'Add-Padding': 'true', cookie: 'tl_session=x' },
      });
      expect(failed.status).toBe(503);
      rmSync(failFile);
      expect((await fetch(`${url}/range/ABCDE`)).status).toBe(200);
      const seen = readFileSync(log, 'utf8')
        .trim()
        .split('\n')
        .map((line) => JSON.parse(line) as unknown);
      expect(seen).toEqual([
        { prefix: 'ABCDE', addPadding: null, cookie: false, referer: false },
        { prefix: 'ABCDE', addPadding: 'true', cookie: true, referer: false },
        { prefix: 'ABCDE', addPadding: null, cookie: false, referer: false },
      ]);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  it('is not under /api/', async () => {
    const url = await start();
    expect((await fetch(`${url}/api/range/ABCDE`)).status).toBe(404);
  });
});
