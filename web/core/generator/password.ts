import { CryptoError } from '../crypto';
import { characterClasses, characterClassNames, lookAlikes } from './characterClasses';
import { validatePolicyOptions, type GeneratorPolicyInput } from './policy';
import { passwordLengthRange } from './ranges';
import { uniformRandom } from './uniformRandom';

export interface PasswordOptions {
  length?: number;
  lower?: boolean;
  upper?: boolean;
  digits?: boolean;
  symbols?: boolean;
  avoidLookAlikes?: boolean;
}

export interface GeneratedPassword {
  password: string;
  entropyBits: number;
}

/** The enabled classes' characters, in class order, each class one pool. */
export function passwordPools(options: PasswordOptions = {}): string[] {
  return characterClassNames
    .filter((name) => options[name] ?? true)
    .map((name) =>
      [...characterClasses[name]]
        .filter((c) => !options.avoidLookAlikes || !lookAlikes.includes(c))
        .join(''),
    );
}

/** log2 of a positive integer of any size, from its top 53 bits and the number of bits shifted away. */
function bigLog2(value: bigint): number {
  const shift = Math.max(0, value.toString(2).length - 53);
  return Math.log2(Number(value >> BigInt(shift))) + shift;
}

/**
 * Bits of randomness in a uniform choice among the strings of that length that hold at least one
 * character of every pool: inclusion and exclusion over the subsets of pools, in exact integers.
 */
export function passwordEntropy(pools: readonly string[], length: number): number {
  const total = pools.reduce((sum, pool) => sum + pool.length, 0);
  let count = 0n;
  for (let subset = 0; subset < 1 << pools.length; subset++) {
    let outside = total;
    let sign = 1n;
    pools.forEach((pool, i) => {
      if (subset & (1 << i)) {
        outside -= pool.length;
        sign = -sign;
      }
    });
    count += sign * BigInt(outside) ** BigInt(length);
  }
  return bigLog2(count);
}

export async function generatePassword(
  options: PasswordOptions = {},
  policy: GeneratorPolicyInput = {},
): Promise<GeneratedPassword> {
  const { requireClasses, minLength } = validatePolicyOptions(policy);
  const enabled: PasswordOptions = { ...options };
  for (const name of requireClasses) enabled[name] = true;
  const length = Math.max(options.length ?? passwordLengthRange.default, minLength);
  if (
    !Number.isInteger(length) ||
    length < passwordLengthRange.min ||
    length > passwordLengthRange.max
  ) {
    throw new CryptoError('BAD_OPTIONS', 'Length must be 8-128');
  }
  const pools = passwordPools(enabled);
  if (pools.length === 0)
    throw new CryptoError('BAD_OPTIONS', 'Choose at least one kind of character');
  // With at least 8 characters and at most 4 pools, every pool always fits.
  const characters = pools.join('');
  const random = await uniformRandom();
  let password: string;
  do {
    password = Array.from({ length }, () => characters[random(characters.length)]).join('');
  } while (!pools.every((pool) => [...pool].some((c) => password.includes(c))));
  return { password, entropyBits: passwordEntropy(pools, length) };
}
