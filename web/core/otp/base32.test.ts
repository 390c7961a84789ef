import { describe, expect, it } from 'vitest';
import { decodeBase32, encodeBase32 } from './base32';

const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

describe('base32', () => {
  it.each([
    ['f', 'MY'],
    ['fo', 'MZXQ'],
    ['foo', 'MZXW6'],
    ['foob', 'MZXW6YQ'],
    ['fooba', 'MZXW6YTB'],
    ['foobar', 'MZXW6YTBOI'],
  ])('writes %s as %s and reads it back, padded or not', (plain, encoded) => {
    const bytes = new TextEncoder().encode(plain);
    expect(encodeBase32(bytes)).toBe(encoded);
    expect(text(decodeBase32(encoded))).toBe(plain);
    expect(text(decodeBase32(encoded.padEnd(Math.ceil(encoded.length / 8) * 8, '=')))).toBe(plain);
  });

  it('reads lower case, spaces and dashes as the canonical form', () => {
    expect(decodeBase32(' jbsw y3dp-ehpk\t3pxp ')).toEqual(decodeBase32('JBSWY3DPEHPK3PXP'));
  });

  it('drops bits left over at the end', () => {
    expect(text(decodeBase32('MZXW6YTBOJ'))).toBe('foobar');
  });

  it.each(['', '  ', '====', 'MZXW1', 'MZ=XW', 'MZXW6!'])('refuses %j', (input) => {
    expect(() => decodeBase32(input)).toThrow(
      expect.objectContaining({ name: 'TotpError', message: 'The secret is not base32' }),
    );
  });
});
