import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { tempFolder, toolsMissing } from '../testing/tools';
import { ImportError } from '../worker/importError';
import { safeRunImport } from '../worker/runImport';
import { importPass, type PassKey } from './importPass';
import { keyPassphrase, makePassFixtures, type PassFixtures } from './passFixtures';
import type { PassFile } from '../protocol';

async function failure(
  files: PassFile[],
  key: PassKey,
): Promise<{ code: string; message: string }> {
  try {
    await importPass(files, key);
  } catch (error) {
    expect(error).toBeInstanceOf(ImportError);
    const { code, message } = error as ImportError;
    return { code, message };
  }
  throw new Error('expected a failure');
}

describe.skipIf(toolsMissing('gpg', 'gpgconf', 'pass'))('importPass on stores made by pass', () => {
  const folder = tempFolder('pass-');
  let made: PassFixtures;
  beforeAll(() => {
    made = makePassFixtures(folder.path);
  });
  afterAll(folder.remove);

  it('decrypts the entries encrypted to an RSA key and skips those of another key', async () => {
    const result = await importPass(made.store, {
      privateKey: made.rsaKey,
      passphrase: keyPassphrase,
    });
    expect(result.format).toBe('pass');
    expect(result.items.map((entry) => [entry.path.join('/'), entry.value.title]).sort()).toEqual([
      ['', 'github.com'],
      ['', 'notes'],
      ['Sites', 'mail'],
    ]);
    expect(result.skipped).toEqual([{ title: 'vpn', reason: 'no_key' }]);
    expect(result.warnings).toEqual([]);
    const byTitle = new Map(result.items.map((entry) => [entry.value.title, entry.value]));
    expect(byTitle.get('mail')).toMatchObject({
      fields: { username: 'sam', password: 'mail-pw', notes: 'free text' },
      totp: 'otpauth://totp/m?secret=AAAA',
      uris: [{ uri: 'https://mail.example' }, { uri: 'https://alt.example/login' }],
      custom: [
        { name: 'UserName', value: 'second', hidden: false },
        { name: 'PIN', value: '1234', hidden: false },
      ],
    });
    expect(byTitle.get('github.com')!.uris).toEqual([{ uri: 'github.com', match: 'domain' }]);
    expect(byTitle.get('notes')).toMatchObject({ uris: [], fields: { notes: 'some notes' } });
  });

  it('decrypts with an ed25519/cv25519 key, the others then skipped as another key', async () => {
    const result = await importPass(made.store, {
      privateKey: made.curveKey,
      passphrase: keyPassphrase,
    });
    expect(result.items.map((entry) => [entry.path, entry.value.fields.password])).toEqual([
      [['Work'], 'vpn-pw'],
    ]);
    expect(result.skipped.map((skip) => skip.reason)).toEqual(['no_key', 'no_key', 'no_key']);
  });

  it('answers no_key when none of the files is encrypted to the key', async () => {
    expect(
      await failure(made.curveStore, { privateKey: made.rsaKey, passphrase: keyPassphrase }),
    ).toEqual({ code: 'no_key', message: 'None of these entries is encrypted to that key' });
  });

  it.each([
    ['no key', () => ({}), 'needs_password'],
    ['a key without its passphrase', () => ({ privateKey: made.rsaKey }), 'needs_password'],
    [
      'a wrong passphrase',
      () => ({ privateKey: made.rsaKey, passphrase: 'nope' }),
      'wrong_password',
    ],
    ['text that is no key', () => ({ privateKey: 'hello', passphrase: 'x' }), 'bad_file'],
    [
      'a damaged key block',
      () => ({
        privateKey:
          '-----BEGIN PGP PRIVATE KEY BLOCK-----\n\nAAAA\n-----END PGP PRIVATE KEY BLOCK-----',
        passphrase: 'x',
      }),
      'bad_file',
    ],
  ])('answers %s with %s', async (_, key: () => PassKey, code) => {
    expect((await failure(made.store, key())).code).toBe(code);
  });

  it('reads every key of a text holding both armored keys', async () => {
    const result = await importPass(made.curveStore.concat(made.store), {
      privateKey: `${made.rsaKey}\n${made.curveKey}`,
      passphrase: keyPassphrase,
    });
    expect(result.items).toHaveLength(6);
    expect(result.skipped).toEqual([]);
  });

  it('marks a damaged file unreadable, and is what the worker uses for a folder', async () => {
    const files = [...made.curveStore, { path: 'broken.gpg', bytes: Uint8Array.of(1, 2, 3) }];
    const answer = await safeRunImport({
      files,
      privateKey: made.curveKey,
      passphrase: keyPassphrase,
    });
    expect(answer.ok && answer.result.items.map((entry) => entry.value.title)).toEqual([
      'one',
      'two',
    ]);
    expect(answer.ok && answer.result.skipped).toEqual([{ title: 'broken', reason: 'unreadable' }]);
  });
});
