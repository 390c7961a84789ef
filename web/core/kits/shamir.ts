import { CryptoError, type Bytes } from '../crypto';
import { gfDiv, gfMul } from './gf256';

export interface Share {
  x: number;
  y: Bytes;
}

/** Draws `length` random bytes; injected so tests can enumerate every choice. */
export type RandomSource = (length: number) => Bytes;

function validThreshold(m: number, n: number, max: number): boolean {
  return Number.isInteger(m) && Number.isInteger(n) && 2 <= m && m <= n && n <= max;
}

/**
 * Shamir splitting over GF(256): each secret byte is the constant term of its
 * own polynomial of degree m − 1 with fresh random coefficients, evaluated at
 * x = 1..n with Horner's rule.
 */
export function splitSecret(secret: Bytes, m: number, n: number, random: RandomSource): Share[] {
  if (!validThreshold(m, n, 255)) {
    throw new CryptoError('BAD_THRESHOLD', `Invalid threshold ${m} of ${n}`);
  }
  const shares = Array.from({ length: n }, (_, i) => ({
    x: i + 1,
    y: new Uint8Array(secret.length),
  }));
  for (let at = 0; at < secret.length; at++) {
    const coefficients = random(m - 1);
    for (const share of shares) {
      let value = 0;
      for (let k = m - 2; k >= 0; k--) value = gfMul(value, share.x) ^ coefficients[k]!;
      share.y[at] = gfMul(value, share.x) ^ secret[at]!;
    }
    coefficients.fill(0);
  }
  return shares;
}

/** Lagrange interpolation at 0 over every given share. */
export function combineShares(shares: readonly Share[]): Bytes {
  if (shares.length < 2) {
    throw new CryptoError('NOT_ENOUGH_PARTS', 'At least two shares are required');
  }
  const seen = new Set<number>();
  const length = shares[0]!.y.length;
  for (const { x, y } of shares) {
    if (!Number.isInteger(x) || x < 1 || x > 255) {
      throw new CryptoError('BAD_PART', `Invalid share index ${x}`);
    }
    if (seen.has(x)) throw new CryptoError('DUPLICATE_PART', `Share ${x} was given twice`);
    seen.add(x);
    if (y.length !== length) throw new CryptoError('BAD_PART', 'Shares have different lengths');
  }
  const weights = shares.map((share, i) => {
    let numerator = 1;
    let denominator = 1;
    shares.forEach((other, j) => {
      if (j === i) return;
      numerator = gfMul(numerator, other.x);
      denominator = gfMul(denominator, share.x ^ other.x);
    });
    return gfDiv(numerator, denominator);
  });
  const secret = new Uint8Array(length);
  for (let at = 0; at < length; at++) {
    let value = 0;
    shares.forEach((share, i) => (value ^= gfMul(share.y[at]!, weights[i]!)));
    secret[at] = value;
  }
  return secret;
}
