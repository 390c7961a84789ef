import { describe, expect, it } from 'vitest';
import { characterClasses } from './characterClasses';
import { generatePassword, passwordEntropy, passwordPools, type PasswordOptions } from './password';
import { chiSquared } from './testing';

const allClasses = Object.values(characterClasses);

describe('passwordPools', () => {
  it.each<[PasswordOptions, string[]]>([
    [{}, allClasses],
    [{ lower: false, upper: false, symbols: false, avoidLookAlikes: true }, ['23456789']],
    [
      { symbols: false, avoidLookAlikes: true },
      ['abcdefghijkmnpqrstuvwxyz', 'ABCDEFGHJKLMNPQRSTUVWXYZ', '23456789'],
    ],
    [{ lower: false, upper: false, digits: false, symbols: false }, []],
  ])('of %j', (options, pools) => {
    expect(passwordPools(options)).toEqual(pools);
  });
});

describe('passwordEntropy', () => {
  it('of one pool is length × log2 of its size', () => {
    expect(passwordEntropy(['0123456789'], 1)).toBeCloseTo(Math.log2(10), 12);
    expect(passwordEntropy(['0123456789'], 128)).toBeCloseTo(128 * Math.log2(10), 9);
  });

  it('leaves out the strings that miss a pool', () => {
    // 2 pools of 1 character, length 3: 2^3 strings, less the 2 made of one character only.
    expect(passwordEntropy(['a', 'b'], 3)).toBeCloseTo(Math.log2(6), 12);
    const bits = passwordEntropy(allClasses, 20);
    expect(bits).toBeLessThan(20 * Math.log2(75));
    expect(bits).toBeGreaterThan(20 * Math.log2(75) - 0.5);
  });

  it('stays exact for the longest passwords', () => {
    const bits = passwordEntropy(allClasses, 128);
    expect(bits).toBeLessThan(128 * Math.log2(75));
    expect(bits).toBeCloseTo(128 * Math.log2(75), 6);
  });
});

describe('generatePassword', () => {
  it('by default is 20 characters holding every class', async () => {
    const { password, entropyBits } = await generatePassword();
    expect(password).toHaveLength(20);
    for (const pool of allClasses) expect([...password].some((c) => pool.includes(c))).toBe(true);
    expect(entropyBits).toBe(passwordEntropy(allClasses, 20));
  });

  it.each([8, 128])('accepts the length %i', async (length) => {
    expect((await generatePassword({ length })).password).toHaveLength(length);
  });

  it.each([7, 129, 12.5, Number.NaN])('refuses the length %s', async (length) => {
    await expect(generatePassword({ length })).rejects.toMatchObject({
      code: 'BAD_OPTIONS',
      message: 'Length must be 8-128',
    });
  });

  it('raises the length to the policy minimum', async () => {
    expect((await generatePassword({ length: 20 }, { minLength: 30 })).password).toHaveLength(30);
    await expect(generatePassword({}, { minLength: 129 })).rejects.toThrow('Length must be 8-128');
  });

  it('turns on the classes the policy requires', async () => {
    const { password } = await generatePassword(
      { symbols: false, upper: false, digits: false },
      { requireClasses: ['symbols'] },
    );
    expect(password).toMatch(/^[a-z!#$%&*+\-=?@^_]+$/);
    expect(password).toMatch(/[!#$%&*+\-=?@^_]/);
  });

  it('avoids look-alikes when asked', async () => {
    const { password } = await generatePassword({
      length: 128,
      lower: false,
      upper: false,
      symbols: false,
      avoidLookAlikes: true,
    });
    expect(password).toMatch(/^[2-9]{128}$/);
  });

  it('refuses when no class is chosen', async () => {
    await expect(
      generatePassword({ lower: false, upper: false, digits: false, symbols: false }),
    ).rejects.toMatchObject({
      code: 'BAD_OPTIONS',
      message: 'Choose at least one kind of character',
    });
  });

  it('draws characters evenly', async () => {
    const counts = new Array<number>(26).fill(0);
    for (let i = 0; i < 100; i++) {
      const { password } = await generatePassword({
        length: 128,
        upper: false,
        digits: false,
        symbols: false,
      });
      for (const c of password) counts[c.charCodeAt(0) - 97]!++;
    }
    // 25 degrees of freedom: above 100 happens by chance with probability below 1e-10.
    expect(chiSquared(counts)).toBeLessThan(100);
  });
});
