import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { cheapArgon2 } from '../fuzz/cheapArgon2';
import { FuzzRunner } from '../fuzz/fuzzRunner';
import { fuzzBudgetMs, fuzzFixture, type FuzzFixture } from '../fuzz/harness';
import { hasCommand, tempFolder } from '../testing/tools';
import { useCheapAesKdf } from './cheapAesKdf';
import { databasePassword, libraryDatabase, makeKeepassFiles, saveDatabase } from './kdbxFixtures';

const runner = new FuzzRunner(10_000, new URL('../fuzz/kdbxFuzzWorker.ts', import.meta.url).href);
const folder = tempFolder('kdbx-fuzz-');
afterAll(() => {
  runner.close();
  folder.remove();
});

const cheap = { memoryKiB: 1024, iterations: 1, lanes: 1 };
const shapes = [
  { label: 'KDBX 3', shape: { version: 3 as const, password: 'pw' } },
  { label: 'KDBX 4 with AES-KDF', shape: { version: 4 as const, password: 'pw' } },
  {
    label: 'KDBX 4 with Argon2id',
    shape: {
      version: 4 as const,
      password: 'pw',
      argon2: { variant: 'argon2id' as const, ...cheap },
    },
  },
  {
    label: 'KDBX 4 with Argon2d, uncompressed',
    shape: {
      version: 4 as const,
      password: 'pw',
      compression: 'none' as const,
      argon2: { variant: 'argon2d' as const, ...cheap },
    },
  },
];

/** Made with the fuzz worker's cheap derivations, so that the right password opens them there. */
async function fixtures(): Promise<FuzzFixture[]> {
  const restore = useCheapAesKdf();
  const made: FuzzFixture[] = [];
  try {
    for (const { label, shape } of shapes) {
      const bytes = await saveDatabase(await libraryDatabase(shape), cheapArgon2);
      made.push({ label, request: { name: 'db.kdbx', bytes, password: 'pw' } });
    }
  } finally {
    restore();
  }
  // keepassxc-cli's own files; under the cheap derivation they get as far as the key check.
  if (hasCommand('keepassxc-cli')) {
    const files = makeKeepassFiles(folder.path);
    made.push({
      label: 'keepassxc-cli',
      request: { name: 'p.kdbx', bytes: files.password, password: databasePassword },
    });
  }
  return made;
}

describe('KeePass import under fuzzing', () => {
  let made: FuzzFixture[] = [];
  beforeAll(async () => {
    made = await fixtures();
  }, 60_000);

  it('opens the unmutated library fixtures', async () => {
    for (const { request } of made.slice(0, shapes.length)) {
      expect(await runner.run(request)).toMatchObject({ kind: 'answer', answer: { ok: true } });
    }
  });

  it(
    'answers every mutation of each fixture',
    async () => {
      for (const fixture of made) await fuzzFixture(runner, fixture);
    },
    (fuzzBudgetMs + 10_000) * (shapes.length + 1),
  );
});
