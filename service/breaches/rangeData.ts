import { createHash } from 'node:crypto';
import * as common from '@zxcvbn-ts/language-common';

/** How many of the estimator's most common passwords the range answers know. */
export const knownPasswords = 500;

const sha1 = (text: string) => createHash('sha1').update(text, 'utf8').digest('hex').toUpperCase();

/**
 * The SHA-1 of the estimator's most common passwords by prefix, each with a
 * count that falls with its rank, as real breach counts roughly do.
 */
export function rangeTable(
  passwords: readonly string[] = common.dictionary['passwords-common'].slice(0, knownPasswords),
): Map<string, Map<string, number>> {
  const table = new Map<string, Map<string, number>>();
  for (const [rank, password] of passwords.entries()) {
    const hash = sha1(password);
    const count = Math.max(1, Math.round(40_000_000 / (rank + 1) ** 1.2));
    let range = table.get(hash.slice(0, 5));
    if (!range) table.set(hash.slice(0, 5), (range = new Map()));
    range.set(hash.slice(5), count);
  }
  return table;
}
