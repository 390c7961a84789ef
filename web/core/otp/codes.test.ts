import { hmac } from '@noble/hashes/hmac.js';
import { describe, expect, it, vi } from 'vitest';
import { encodeBase32 } from './base32';
import { hotp, totpCode } from './codes';
import { buildOtpauth } from './otpauth';
import { parseTotp } from './parseTotp';
import type { TotpAlgorithm } from './secret';

// The real HMAC, counted.
vi.mock('@noble/hashes/hmac.js', async (original) => {
  const real = await original<typeof import('@noble/hashes/hmac.js')>();
  return { ...real, hmac: vi.fn(real.hmac) };
});

const ascii = (text: string) => new TextEncoder().encode(text);

// The seeds of RFC 6238 appendix B, one per hash.
const seeds: Record<TotpAlgorithm, Uint8Array> = {
  SHA1: ascii('12345678901234567890'),
  SHA256: ascii('12345678901234567890123456789012'),
  SHA512: ascii('1234567890'.repeat(6) + '1234'),
};

const rfc6238: [number, TotpAlgorithm, string][] = [
  [59, 'SHA1', '94287082'],
  [59, 'SHA256', '46119246'],
  [59, 'SHA512', '90693936'],
  [1111111109, 'SHA1', '07081804'],
  [1111111109, 'SHA256', '68084774'],
  [1111111109, 'SHA512', '25091201'],
  [1111111111, 'SHA1', '14050471'],
  [1234567890, 'SHA256', '91819424'],
  [2000000000, 'SHA512', '38618901'],
  [20000000000, 'SHA1', '65353130'],
];

describe('hotp', () => {
  it('gives the RFC 4226 codes', () => {
    const codes = Array.from({ length: 10 }, (_, counter) => hotp(seeds.SHA1, counter));
    expect(codes).toEqual([
      '755224',
      '287082',
      '359152',
      '969429',
      '338314',
      '254676',
      '287922',
      '162583',
      '399871',
      '520489',
    ]);
  });
});

describe('totpCode', () => {
  it.each(rfc6238)('at %i s with %s gives %s', (seconds, algorithm, code) => {
    const secret = {
      secret: seeds[algorithm],
      algorithm,
      digits: 8,
      period: 30,
      issuer: '',
      account: '',
    };
    expect(totpCode(secret, seconds * 1000).code).toBe(code);
    const uri = buildOtpauth({ secret: encodeBase32(seeds[algorithm]), algorithm, digits: 8 });
    expect(totpCode(uri, seconds * 1000 + 999).code).toBe(code);
  });

  it.each([
    [59_000, 1],
    [60_000, 30],
    [60_999, 30],
    [89_999, 1],
  ])('at %i ms has %i s remaining', (now, remaining) => {
    expect(totpCode('JBSWY3DPEHPK3PXP', now)).toMatchObject({ remaining, period: 30 });
  });

  it('follows the secret period', () => {
    const uri = buildOtpauth({ secret: 'JBSWY3DPEHPK3PXP', period: 60 });
    expect(totpCode(uri, 59_000)).toMatchObject({ remaining: 1, period: 60 });
    expect(totpCode(uri, 0).code).toBe(totpCode(uri, 59_999).code);
  });
});

describe('codes over a clock that ticks every second', () => {
  it('computes each code once per period, and again when the period turns', () => {
    const secrets = [30, 60].map((period) =>
      parseTotp(buildOtpauth({ secret: 'JBSWY3DPEHPK3PXP', period })),
    );
    // A start on a minute, so that 120 ticks span 4 periods of 30 s and 2 of 60 s.
    const start = 1_800_000_000_000;
    vi.mocked(hmac).mockClear();
    const shown = Array.from({ length: 120 }, (_, second) =>
      secrets.map((secret) => totpCode(secret, start + second * 1000 + 250).code),
    );
    expect(hmac).toHaveBeenCalledTimes(4 + 2);
    const fresh = (index: number, second: number) => {
      const { secret, period } = secrets[index]!;
      return hotp(secret, Math.floor((start / 1000 + second) / period));
    };
    for (const second of [0, 29, 30, 59, 60, 119])
      expect(shown[second]).toEqual([fresh(0, second), fresh(1, second)]);
    expect(new Set(shown.map(([code]) => code)).size).toBe(4);
  });
});
