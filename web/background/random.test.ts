import { describe, expect, it } from 'vitest';
import { createRandom, randomStates } from './random';

describe('scene random numbers', () => {
  it('starts from seed 23 with the fixed recurrence', () => {
    expect(randomStates(3)).toEqual([1052188298, 1566604385, 2438785612]);
  });

  it('gives values in [0, 1) that repeat on every start', () => {
    const [first, second] = [createRandom(), createRandom()];
    const values = Array.from({ length: 1000 }, () => first());
    expect(values.every((value) => value >= 0 && value < 1)).toBe(true);
    expect(Array.from({ length: 1000 }, () => second())).toEqual(values);
    expect(values[0]).toBe(1052188298 / 2 ** 32);
  });
});
