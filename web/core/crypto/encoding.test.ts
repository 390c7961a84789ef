import { describe, expect, it } from 'vitest';
import {
  b64uDecode,
  b64uEncode,
  fromUtf8,
  fromUtf8Quick,
  randomBytes,
  randomKey,
  utf8,
} from './encoding';
import { expectCryptoError } from './testing';

describe('base64url', () => {
  it('encodes without padding in the URL-safe alphabet and decodes back', async () => {
    const bytes = Uint8Array.from([0xfb, 0xff, 0xfe, 0x00, 0x01]);
    expect(await b64uEncode(bytes)).toBe('-__-AAE');
    expect(await b64uDecode('-__-AAE')).toEqual(bytes);
    expect(await b64uDecode('')).toEqual(new Uint8Array(0));
  });

  it('agrees with the platform encoder for every length of tail, and for long values', async () => {
    const values = [
      ...Array.from({ length: 12 }, (_, length) => crypto.getRandomValues(new Uint8Array(length))),
      crypto.getRandomValues(new Uint8Array(40_000)),
    ];
    for (const bytes of values) {
      const text = await b64uEncode(bytes);
      expect(text).toBe(Buffer.from(bytes).toString('base64url'));
      expect(await b64uDecode(text)).toEqual(bytes);
    }
  });

  it.each([
    ['padding', 'AA=='],
    ['a letter outside ASCII', 'AAé'],
    ['standard alphabet plus', '+__-AAE'],
    ['standard alphabet slash', '/__-AAE'],
    ['white space', 'AA AA'],
    ['impossible length', 'A'],
    ['non-zero trailing bits', 'AB'],
  ])('refuses %s', async (_case, text) => {
    await expectCryptoError(b64uDecode(text), 'BAD_ENCODING', 'Value is not valid base64url');
  });
});

describe('fromUtf8Quick', () => {
  const bytes = (...values: number[]) => Uint8Array.from(values);
  it.each<[string, Uint8Array]>([
    ['empty', bytes()],
    ['ASCII with control letters', utf8('{"a":"b\\n\t\u0000~\u007f"}')],
    ['accents and symbols', utf8('{"title":"Café – Zürich €"}')],
    ['letters beyond the basic plane', utf8('🔑 key')],
    ['a byte order mark', bytes(0xef, 0xbb, 0xbf, 0x41)],
    ['a Latin-1 letter that is not UTF-8', bytes(0x41, 0xe9, 0x42)],
    ['a lone continuation byte', bytes(0x80)],
    ['a cut sequence', bytes(0x41, 0xe2, 0x82)],
  ])('reads %s exactly as strict UTF-8 does, failing where it fails', (_, input) => {
    let strict: { text: string } | { error: string };
    try {
      strict = { text: fromUtf8(input) };
    } catch (error) {
      strict = { error: (error as Error).name };
    }
    let quick: { text: string } | { error: string };
    try {
      quick = { text: fromUtf8Quick(input) };
    } catch (error) {
      quick = { error: (error as Error).name };
    }
    expect(quick).toEqual(strict);
  });
});

describe('randomness', () => {
  it('draws keys and bytes of the asked length', async () => {
    expect((await randomKey()).length).toBe(32);
    expect((await randomBytes(7)).length).toBe(7);
    expect(await randomKey()).not.toEqual(await randomKey());
  });
});
