import { expect } from 'vitest';
import type { KdfParams } from './kdf';

/** Cheap Argon2id parameters for tests; only accepted with `allowWeak`. */
export const fastKdf: KdfParams = { alg: 'argon2id13', opslimit: 1, memlimit: 8192 };
export const weak = { allowWeak: true } as const;

/** Asserts that the promise rejects with a CryptoError of this code (and message, when given). */
export async function expectCryptoError(
  promise: Promise<unknown>,
  code: string,
  message?: string,
): Promise<void> {
  await expect(promise).rejects.toMatchObject({
    name: 'CryptoError',
    code,
    ...(message ? { message } : {}),
  });
}
