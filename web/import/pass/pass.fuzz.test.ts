import { createMessage, decryptKey, encrypt, generateKey, readKey, readPrivateKey } from 'openpgp';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { FuzzRunner } from '../fuzz/fuzzRunner';
import { fuzzBudgetMs, fuzzFixture, type FuzzFixture } from '../fuzz/harness';
import { hasCommand, tempFolder } from '../testing/tools';
import { keyPassphrase, makePassFixtures } from './passFixtures';

const runner = new FuzzRunner();
const folder = tempFolder('pass-fuzz-');
afterAll(() => {
  runner.close();
  folder.remove();
});

/**
 * An entry encrypted by the OpenPGP library, and, where gpg and pass are here, theirs. The
 * keys go unlocked: the mutations are of the entries, and unlocking a key costs each case the
 * key stretching again.
 */
async function fixtures(): Promise<FuzzFixture[]> {
  const { privateKey, publicKey } = await generateKey({
    type: 'ecc',
    curve: 'curve25519Legacy',
    userIDs: [{ name: 'Fuzz' }],
    format: 'armored',
  });
  const bytes = await encrypt({
    message: await createMessage({ text: 'pw\nusername: sam\nurl: https://x.example\nnotes' }),
    encryptionKeys: await readKey({ armoredKey: publicKey }),
    format: 'binary',
  });
  const made: FuzzFixture[] = [
    { label: 'library', request: { name: 'x.example.gpg', bytes, privateKey } },
  ];
  if (hasCommand('pass') && hasCommand('gpg')) {
    const store = makePassFixtures(folder.path);
    const unlocked = async (armoredKey: string) =>
      (
        await decryptKey({
          privateKey: await readPrivateKey({ armoredKey }),
          passphrase: keyPassphrase,
        })
      ).armor();
    for (const [label, armoredKey, path] of [
      ['RSA', store.rsaKey, 'Sites/mail.gpg'],
      ['cv25519', store.curveKey, 'Work/vpn.gpg'],
    ] as const) {
      const file = store.store.find((entry) => entry.path === path)!;
      made.push({
        label,
        request: { name: file.path, bytes: file.bytes, privateKey: await unlocked(armoredKey) },
      });
    }
  }
  return made;
}

describe('pass import under fuzzing', () => {
  let made: FuzzFixture[] = [];
  beforeAll(async () => {
    made = await fixtures();
  }, 60_000);

  it('opens the unmutated fixtures', async () => {
    for (const { request } of made) {
      expect(await runner.run(request)).toMatchObject({ kind: 'answer', answer: { ok: true } });
    }
  });

  it(
    'answers every mutation of each entry file',
    async () => {
      for (const fixture of made) await fuzzFixture(runner, fixture);
    },
    (fuzzBudgetMs + 10_000) * 3,
  );
});
