import { describe, expect, it } from 'vitest';
import { chiSquared } from './testing';
import { uniformRandom } from './uniformRandom';

describe('uniformRandom', () => {
  it('draws whole numbers below the bound, evenly', async () => {
    const random = await uniformRandom();
    const counts = new Array<number>(10).fill(0);
    for (let i = 0; i < 50_000; i++) {
      const value = random(10);
      expect(Number.isInteger(value) && value >= 0 && value < 10).toBe(true);
      counts[value]!++;
    }
    // 9 degrees of freedom: above 65 happens by chance with probability below 1e-10.
    expect(chiSquared(counts)).toBeLessThan(65);
  });
});
