import { describe, expect, it } from 'vitest';
import { defaultPolicy, normalisePolicy } from './policy';

const defaults = { ...defaultPolicy, version: 0 };

describe('normalisePolicy', () => {
  it.each([
    ['minLength 200', { version: 3, minLength: 200 }, { version: 3, minLength: 0 }],
    ['minLength 128', { minLength: 128 }, { minLength: 128 }],
    ['clipClearSeconds 5', { clipClearSeconds: 5 }, { clipClearSeconds: 30 }],
    [
      'clipClearSeconds 10 and 300',
      { clipClearSeconds: 300, minWords: 20 },
      { clipClearSeconds: 300, minWords: 20 },
    ],
    ['maxDevices 0', { maxDevices: 0 }, { maxDevices: null }],
    ['maxDevices 1000', { maxDevices: 1000 }, { maxDevices: 1000 }],
    ['maxDevices 1001', { maxDevices: 1001 }, { maxDevices: null }],
    [
      'classes out of order and unknown',
      { requireClasses: ['digits', 'lower', 'emoji', 'digits'] },
      { requireClasses: ['lower', 'digits'] },
    ],
    ['classes that are not a list', { requireClasses: 'lower' }, { requireClasses: [] }],
    [
      'fractions, texts and negatives',
      { minWords: 2.5, masterPasswordMinScore: '3', minLength: -1 },
      {},
    ],
    ['score 4', { masterPasswordMinScore: 4 }, { masterPasswordMinScore: 4 }],
    ['flags that are not booleans', { hibp: 'no', exportAllowed: 0 }, {}],
    [
      'flags turned off',
      { hibp: false, exportAllowed: false },
      { hibp: false, exportAllowed: false },
    ],
    ['version too large', { version: 2147483648, minLength: 12 }, { minLength: 12 }],
    ['version 1.5', { version: 1.5 }, {}],
    ['score 5', { masterPasswordMinScore: 5 }, {}],
    ['the largest version', { version: 2147483647 }, { version: 2147483647 }],
  ])('reads %s', (_, stored, changed) => {
    expect(normalisePolicy(stored)).toEqual({ ...defaults, ...changed });
  });

  it.each([[undefined], [null], ['policy'], [7], [[{ version: 2 }]]])(
    'gives the defaults with version 0 for %j',
    (raw) => {
      expect(normalisePolicy(raw)).toEqual(defaults);
    },
  );
});
