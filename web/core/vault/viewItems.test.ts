import { describe, expect, it } from 'vitest';
import { hasSeal, sealOf } from './viewItems';

const text = (length: number) =>
  Array.from({ length }, (_, at) => 'abcdefghijklmnopqrstuvwxyz0123456789'[at % 36]).join('');
const changedAt = (value: string, at: number) =>
  value.slice(0, at) + (value[at] === 'Z' ? 'Y' : 'Z') + value.slice(at + 1);

describe('hasSeal', () => {
  it.each([0, 1, 34, 35, 36, 58, 59, 60, 1_000])(
    'knows the seal of a text of %i characters, and no other',
    (length) => {
      const value = text(length);
      const seal = sealOf(value);
      expect(hasSeal(value, seal)).toBe(true);
      expect(hasSeal(value + 'a', seal)).toBe(false);
      expect(hasSeal(value, seal + 'a')).toBe(false);
      for (const at of [0, 34, length - 24, length - 1].filter((at) => at >= 0 && at < length))
        expect(hasSeal(changedAt(value, at), seal)).toBe(false);
    },
  );

  it('reads only the nonce and the tail, as the seal does', () => {
    const value = text(1_000);
    expect(hasSeal(changedAt(value, 500), sealOf(value))).toBe(true);
    expect(sealOf(changedAt(value, 500))).toBe(sealOf(value));
  });
});
