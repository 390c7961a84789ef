import { CryptoError, cryptoError, type CryptoFailure } from './errors';
import { decodeB64u, type Bytes } from './encoding';
import type { Sodium } from './sodium';

export const VERSION = 'v1';

/** Splits "v1.<part>…" into decoded parts, or fails with `formatFailure`. */
export function splitEnvelope(
  s: Sodium,
  text: unknown,
  partCount: number,
  formatFailure: CryptoFailure,
): Bytes[] {
  const parts = typeof text === 'string' ? text.split('.') : [];
  if (parts.length !== partCount || parts[0] !== VERSION) throw cryptoError(formatFailure);
  return parts.slice(1).map((part) => decodeB64u(part));
}

/** Rethrows a decoding failure as `failure`, leaving other errors alone. */
export function decodingAs<T>(failure: CryptoFailure, run: () => T): T {
  try {
    return run();
  } catch (error) {
    if (error instanceof CryptoError && error.code === 'BAD_ENCODING') throw cryptoError(failure);
    throw error;
  }
}
