import { describe, expect, it } from 'vitest';
import { validatePolicyOptions, type GeneratorPolicyInput } from './policy';

describe('validatePolicyOptions', () => {
  it('fills in missing members', () => {
    expect(validatePolicyOptions()).toEqual({ requireClasses: [], minLength: 0, minWords: 0 });
    expect(
      validatePolicyOptions({ requireClasses: ['digits'], minLength: 12, minWords: 6 }),
    ).toEqual({
      requireClasses: ['digits'],
      minLength: 12,
      minWords: 6,
    });
  });

  it.each<[GeneratorPolicyInput, string]>([
    [{ requireClasses: 'digits' }, 'Policy classes must be among lower, upper, digits, symbols'],
    [
      { requireClasses: ['digits', 'emoji'] },
      'Policy classes must be among lower, upper, digits, symbols',
    ],
    [{ minLength: -1 }, 'Policy minimums must be whole numbers'],
    [{ minLength: 8.5 }, 'Policy minimums must be whole numbers'],
    [{ minWords: '6' }, 'Policy minimums must be whole numbers'],
  ])('refuses %j', (policy, message) => {
    expect(() => validatePolicyOptions(policy)).toThrow(
      expect.objectContaining({ code: 'BAD_OPTIONS', message }),
    );
  });
});
