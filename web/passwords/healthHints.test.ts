import { describe, expect, it } from 'vitest';
import type { ItemHealth } from '../core/health';
import { hintLines } from './healthHints';

const health = (extra: Partial<ItemHealth>): ItemHealth => ({
  weak: false,
  score: 4,
  reusedWith: [],
  breaches: 0,
  missing2fa: null,
  ...extra,
});

describe('hintLines', () => {
  it.each([
    [null, []],
    [health({}), []],
    [health({ breaches: 1 }), ['This password appears in 1 known breach. Change it.']],
    [
      health({ breaches: 12345, reusedWith: ['x'], weak: true }),
      [
        'This password appears in 12\u00a0345 known breaches. Change it.',
        'The same password is used for 1 other item.',
        'This password is easy to guess.',
      ],
    ],
    [health({ reusedWith: ['x', 'y'] }), ['The same password is used for 2 other items.']],
  ])('%#', (given, lines) => {
    expect(hintLines(given).map((line) => line.replace(/\s/g, ' '))).toEqual(
      lines.map((line) => line.replace(/\s/g, ' ')),
    );
  });
});
