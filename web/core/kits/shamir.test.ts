import { describe, expect, it } from 'vitest';
import { gfDiv, gfMul } from './gf256';
import { combineShares, splitSecret, type Share } from './shamir';

/** Every subset of `count` items taken from `items`, in every order of its members' choice. */
function subsets<T>(items: readonly T[], count: number): T[][] {
  if (count === 0) return [[]];
  return items.flatMap((item, i) =>
    subsets(items.slice(i + 1), count - 1).map((rest) => [item, ...rest]),
  );
}

function permutations<T>(items: readonly T[]): T[][] {
  if (items.length <= 1) return [items.slice()];
  return items.flatMap((item, i) =>
    permutations([...items.slice(0, i), ...items.slice(i + 1)]).map((rest) => [item, ...rest]),
  );
}

const cryptoRandom = (length: number) => crypto.getRandomValues(new Uint8Array(length));

describe('GF(256)', () => {
  it.each([
    [0x57, 0x83, 0xc1],
    [0x53, 0xca, 0x01],
    [0x00, 0x83, 0x00],
    [0x57, 0x00, 0x00],
    [0x01, 0xff, 0xff],
  ])('%i · %i = %i', (a, b, product) => {
    expect(gfMul(a, b)).toBe(product);
    expect(gfMul(b, a)).toBe(product);
    if (b !== 0) expect(gfDiv(product, b)).toBe(a);
  });

  it('divides every non-zero value back', () => {
    for (let a = 1; a < 256; a++)
      for (let b = 1; b < 256; b++) expect(gfDiv(gfMul(a, b), b)).toBe(a);
  });

  it('refuses division by zero and divides zero to zero', () => {
    expect(() => gfDiv(5, 0)).toThrow(
      expect.objectContaining({ code: 'SHAMIR_INTERNAL', message: 'Division by zero' }),
    );
    expect(gfDiv(0, 7)).toBe(0);
  });
});

describe('splitSecret and combineShares', () => {
  it.each([
    [2, 2],
    [2, 3],
    [3, 5],
    [5, 5],
  ])('any %i of %i shares, in any order, recover the secret', (m, n) => {
    const secret = cryptoRandom(32);
    const shares = splitSecret(secret, m, n, cryptoRandom);
    expect(shares.map((share) => share.x)).toEqual(Array.from({ length: n }, (_, i) => i + 1));
    for (const chosen of subsets(shares, m)) {
      for (const order of permutations(chosen)) expect(combineShares(order)).toEqual(secret);
    }
  });

  it('lets every given share take part', () => {
    const secret = cryptoRandom(16);
    const shares = splitSecret(secret, 3, 5, cryptoRandom);
    expect(combineShares(shares)).toEqual(secret);
    expect(combineShares(shares.slice(0, 2))).not.toEqual(secret);
  });

  it.each([
    [1, 2],
    [3, 2],
    [2, 256],
    [2.5, 3],
    [Number.NaN, 3],
  ])('refuses threshold %s of %s before drawing randomness', (m, n) => {
    let drawn = 0;
    const random = (length: number) => ((drawn += length), new Uint8Array(length));
    expect(() => splitSecret(new Uint8Array(4), m, n, random)).toThrow(
      expect.objectContaining({ code: 'BAD_THRESHOLD', message: `Invalid threshold ${m} of ${n}` }),
    );
    expect(drawn).toBe(0);
  });

  it('allows up to 255 shares', () => {
    const secret = cryptoRandom(4);
    const shares = splitSecret(secret, 2, 255, cryptoRandom);
    expect(combineShares([shares[254]!, shares[0]!])).toEqual(secret);
  });

  const y = (...bytes: number[]) => Uint8Array.from(bytes);
  it.each<[string, Share[], string, string]>([
    ['one share', [{ x: 1, y: y(1) }], 'NOT_ENOUGH_PARTS', 'At least two shares are required'],
    [
      'index 0',
      [
        { x: 1, y: y(1) },
        { x: 0, y: y(1) },
      ],
      'BAD_PART',
      'Invalid share index 0',
    ],
    [
      'index 256',
      [
        { x: 256, y: y(1) },
        { x: 1, y: y(1) },
      ],
      'BAD_PART',
      'Invalid share index 256',
    ],
    [
      'a repeated index before a length mismatch',
      [
        { x: 2, y: y(1) },
        { x: 2, y: y(1, 2) },
      ],
      'DUPLICATE_PART',
      'Share 2 was given twice',
    ],
    [
      'different lengths',
      [
        { x: 1, y: y(1) },
        { x: 2, y: y(1, 2) },
      ],
      'BAD_PART',
      'Shares have different lengths',
    ],
  ])('fails on %s', (_, shares, code, message) => {
    expect(() => combineShares(shares)).toThrow(expect.objectContaining({ code, message }));
  });
});

describe('secrecy', () => {
  /** A random source that hands out the given coefficients. */
  const fixed = (coefficients: number[]) => () => Uint8Array.from(coefficients);

  it.each([0x00, 0x5a, 0xff])('with m = 2, one share is uniform for secret %i', (secret) => {
    for (let x = 1; x <= 3; x++) {
      const seen = new Set<number>();
      for (let a = 0; a < 256; a++) {
        seen.add(splitSecret(Uint8Array.of(secret), 2, 3, fixed([a]))[x - 1]!.y[0]!);
      }
      expect(seen.size).toBe(256);
    }
  });

  it.each([0x00, 0xc3])('with m = 3, any two shares are uniform for secret %i', (secret) => {
    const counts = new Map<string, Uint16Array>();
    for (const pair of subsets([1, 2, 3, 4], 2)) counts.set(pair.join(), new Uint16Array(65536));
    for (let a = 0; a < 256; a++) {
      for (let b = 0; b < 256; b++) {
        const shares = splitSecret(Uint8Array.of(secret), 3, 4, fixed([a, b]));
        for (const [key, count] of counts) {
          const [i, j] = key.split(',').map(Number) as [number, number];
          count[(shares[i - 1]!.y[0]! << 8) | shares[j - 1]!.y[0]!]! += 1;
        }
      }
    }
    for (const count of counts.values()) expect(count.every((c) => c === 1)).toBe(true);
  });
});
