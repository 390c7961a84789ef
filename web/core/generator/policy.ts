import { CryptoError } from '../crypto';
import { characterClassNames, type CharacterClass } from './characterClasses';

/** What an organisation policy asks of generated secrets. */
export interface GeneratorPolicy {
  requireClasses: CharacterClass[];
  minLength: number;
  minWords: number;
}

export type GeneratorPolicyInput = { [K in keyof GeneratorPolicy]?: unknown };

function isClassList(value: unknown): value is CharacterClass[] {
  return Array.isArray(value) && value.every((name) => characterClassNames.includes(name));
}

function isMinimum(value: unknown): value is number {
  return Number.isInteger(value) && (value as number) >= 0;
}

export function validatePolicyOptions(policy: GeneratorPolicyInput = {}): GeneratorPolicy {
  const { requireClasses = [], minLength = 0, minWords = 0 } = policy;
  if (!isClassList(requireClasses)) {
    throw new CryptoError(
      'BAD_OPTIONS',
      'Policy classes must be among lower, upper, digits, symbols',
    );
  }
  if (!isMinimum(minLength) || !isMinimum(minWords)) {
    throw new CryptoError('BAD_OPTIONS', 'Policy minimums must be whole numbers');
  }
  return { requireClasses, minLength, minWords };
}
