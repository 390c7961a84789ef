import { afterEach, describe, expect, it, vi } from 'vitest';
import { randomNonce } from './random';

afterEach(() => vi.restoreAllMocks());

const hex = (bytes: Uint8Array) => Buffer.from(bytes).toString('hex');

describe('randomNonce', () => {
  it('hands out distinct nonces of the asked length across many blocks', () => {
    const seen = new Set<string>();
    for (let index = 0; index < 3000; index++) {
      const nonce = randomNonce(24);
      expect(nonce).toHaveLength(24);
      seen.add(hex(nonce));
    }
    expect(seen.size).toBe(3000);
  });

  it('draws from crypto.getRandomValues a block at a time', () => {
    const draws = vi.spyOn(crypto, 'getRandomValues');
    for (let index = 0; index < 1000; index++) randomNonce(24);
    expect(draws.mock.calls.length).toBeGreaterThan(0);
    expect(draws.mock.calls.length).toBeLessThanOrEqual(3);
  });

  it('gives copies: changing one nonce changes no other', () => {
    const first = randomNonce(24);
    const second = randomNonce(24);
    const before = hex(second);
    first.fill(0xff);
    expect(hex(second)).toBe(before);
    expect(hex(randomNonce(24))).not.toBe(hex(first));
  });

  it.each([1, 12, 24, 16 * 1024, 16 * 1024 + 1, 65536])('gives %i bytes', (length) => {
    const bytes = randomNonce(length);
    expect(bytes).toHaveLength(length);
    if (length >= 24) expect(bytes.some((byte) => byte !== 0)).toBe(true);
  });
});
