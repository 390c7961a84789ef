import { readdirSync, readFileSync } from 'node:fs';
import { afterAll, describe, it } from 'vitest';
import { kdbxMagic, zipMagic } from '../worker/sniffFormat';
import { FuzzRunner } from './fuzzRunner';
import { checkRequest, fuzzName, seedFolder, seedRequest, fuzzTestTimeoutMs } from './harness';

const runner = new FuzzRunner();
afterAll(() => runner.close());
const timeout = fuzzTestTimeoutMs;
const text = (value: string) => new TextEncoder().encode(value);

/** Every file name the readers are chosen by, with starts that lead into each reader. */
const names = [
  'export.csv',
  'export.json',
  'export.1pux',
  'export.zip',
  'export',
  'db.kdbx',
  'site.example.gpg',
];
const prefixes = [
  new Uint8Array(),
  new Uint8Array(kdbxMagic),
  new Uint8Array([...kdbxMagic, 0x67, 0xfb, 0x4b, 0xb5]),
  new Uint8Array(zipMagic),
  text('{"encrypted":true,"passwordProtected":true,'),
  text('{"items":[{"type":1,'),
  text('url,username,password\n'),
];

describe('every reader under arbitrary bytes', () => {
  it.each(names)(
    'answers anything named %s',
    async (name) => {
      await fuzzName(runner, name, { prefixes, password: 'pw' });
    },
    timeout,
  );

  it(
    'answers anything as a pass folder',
    async () => {
      await fuzzName(runner, 'a.gpg', {
        prefixes: [new Uint8Array(), new Uint8Array([0x85, 0x01])],
      });
    },
    timeout,
  );
});

describe('kept seeds', () => {
  const seeds = readdirSync(seedFolder).filter((name) => name.endsWith('.json'));
  it.each(seeds.length > 0 ? seeds : ['(none yet)'])(
    'answers %s',
    async (seed) => {
      if (seeds.length === 0) return;
      await checkRequest(runner, seedRequest(readFileSync(new URL(seed, seedFolder), 'utf8')));
    },
    timeout,
  );
});
