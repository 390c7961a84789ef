import { describe, expect, it } from 'vitest';
import { base32Encode } from './base32';
import { matchTotp, otpauthUri, totpCode, totpStep } from './totp';

const rfcSecret = Buffer.from('12345678901234567890');

describe('one-time codes', () => {
  // RFC 6238 appendix B (SHA-1), last six digits of each eight-digit value.
  it.each([
    [59, '287082'],
    [1111111109, '081804'],
    [1111111111, '050471'],
    [1234567890, '005924'],
    [2000000000, '279037'],
    [20000000000, '353130'],
  ])('at %i s the code is %s', (seconds, code) => {
    expect(totpCode(rfcSecret, totpStep(seconds * 1000))).toBe(code);
  });

  const now = 1111111111_000;
  const at = (offset: number): string => totpCode(rfcSecret, totpStep(now) + offset);

  it.each([
    ['the current step', at(0), totpStep(now)],
    ['one step behind', at(-1), totpStep(now) - 1],
    ['one step ahead', at(1), totpStep(now) + 1],
    ['two steps behind', at(-2), undefined],
    ['two steps ahead', at(2), undefined],
    ['a code with a space', `${at(0).slice(0, 3)} ${at(0).slice(3)}`, undefined],
    ['letters', 'abcdef', undefined],
  ])('%s', (_, code, step) => {
    expect(matchTotp(rfcSecret, code, now, 0)).toBe(step);
  });

  it('refuses a code whose step was already used', () => {
    expect(matchTotp(rfcSecret, at(0), now, totpStep(now))).toBeUndefined();
    expect(matchTotp(rfcSecret, at(1), now, totpStep(now))).toBe(totpStep(now) + 1);
  });

  it('encodes secrets in base32 (RFC 4648 vectors) and builds the otpauth address', () => {
    expect(
      ['', 'f', 'fo', 'foo', 'foob', 'fooba', 'foobar'].map((t) => base32Encode(Buffer.from(t))),
    ).toEqual(['', 'MY', 'MZXQ', 'MZXW6', 'MZXW6YQ', 'MZXW6YTB', 'MZXW6YTBOI']);
    expect(otpauthUri('Tessalock', 'ann@example.com', 'MZXW6')).toBe(
      'otpauth://totp/Tessalock:ann%40example.com?secret=MZXW6&issuer=Tessalock&algorithm=SHA1&digits=6&period=30',
    );
  });
});
