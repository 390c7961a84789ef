import { describe, expect, it } from 'vitest';
import { b64uDecode } from './encoding';
import {
  defaultKdf,
  derivePasswordKeys,
  deriveLoginKeys,
  maxKdf,
  minKdf,
  newKdf,
  type KdfRecord,
} from './kdf';
import { sodium } from './sodium';
import { expectCryptoError, fastKdf, weak } from './testing';

const salt = 'AAECAwQFBgcICQoLDA0ODw';
const fast: KdfRecord = { ...fastKdf, salt };

describe('password key derivation', () => {
  it('splits 64 bytes of Argon2id 1.3 into login proof and wrap key', async () => {
    const s = await sodium();
    const hash = s.crypto_pwhash(
      64,
      'correct horse',
      await b64uDecode(salt),
      1,
      8192,
      s.crypto_pwhash_ALG_ARGON2ID13,
    );
    const keys = await derivePasswordKeys('correct horse', fast, weak);
    expect(keys.authKey).toEqual(hash.slice(0, 32));
    expect(keys.wrapKey).toEqual(hash.slice(32));
    const login = await deriveLoginKeys('correct horse', fast, weak);
    expect(await b64uDecode(login.authKey)).toEqual(keys.authKey);
    expect(login.kek).toEqual(keys.wrapKey);
  });

  it.each([
    ['a ligature against its letters', 'ﬁsh', 'fish'],
    ['full-width against plain digits', 'pin１２３', 'pin123'],
  ])('gives the same keys for %s', async (_case, a, b) => {
    expect(await derivePasswordKeys(a, fast, weak)).toEqual(
      await derivePasswordKeys(b, fast, weak),
    );
  });

  it('accepts a record at the minimum', async () => {
    const keys = await derivePasswordKeys('pw', { ...minKdf, salt });
    expect(keys.wrapKey.length).toBe(32);
  });

  it.each<[string, Partial<KdfRecord>, string, boolean]>([
    ['one pass', { opslimit: 1 }, 'WEAK_KDF', false],
    ['too little memory', { memlimit: 19922943 }, 'WEAK_KDF', false],
    ['Argon2i', { alg: 'argon2i13' }, 'BAD_KDF', false],
    [
      'Argon2i even when weak is allowed',
      { alg: 'argon2i13', opslimit: 1, memlimit: 8192 },
      'BAD_KDF',
      true,
    ],
    ['too many passes', { opslimit: maxKdf.opslimit + 1 }, 'BAD_KDF', true],
    ['too much memory', { memlimit: maxKdf.memlimit + 1 }, 'BAD_KDF', true],
    ['a fractional pass count', { opslimit: 2.5 }, 'BAD_KDF', false],
    ['a text memory limit', { memlimit: '67108864' as never }, 'BAD_KDF', false],
  ])('refuses %s', async (_case, change, code, allowWeak) => {
    await expectCryptoError(
      derivePasswordKeys('pw', { ...defaultKdf, salt, ...change }, { allowWeak }),
      code,
    );
  });

  it.each([[''], [undefined as never], [42 as never]])(
    'refuses the password %j',
    async (password) => {
      await expectCryptoError(
        derivePasswordKeys(password, fast, weak),
        'BAD_PASSWORD',
        'Password must be a non-empty string',
      );
    },
  );

  it('bounds records well above the defaults', () => {
    expect(maxKdf.opslimit).toBeGreaterThanOrEqual(3 * defaultKdf.opslimit);
    expect(maxKdf.memlimit).toBeGreaterThanOrEqual(16 * defaultKdf.memlimit);
  });

  it('makes records with a fresh 16-byte salt', async () => {
    const [a, b] = [await newKdf(), await newKdf()];
    expect(a).toMatchObject({ alg: 'argon2id13', opslimit: 3, memlimit: 67108864 });
    expect(await b64uDecode(a.salt)).toHaveLength(16);
    expect(a.salt).not.toBe(b.salt);
    expect(Object.isFrozen(defaultKdf)).toBe(true);
  });
});
