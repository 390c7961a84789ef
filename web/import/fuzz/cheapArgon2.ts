import { createHash } from 'node:crypto';
import type { Argon2Function } from '../readerKit/argon2';

/** Stands in for Argon2 in fuzz runs, so that huge but legal settings cost nothing. */
export const cheapArgon2: Argon2Function = async ({ password, salt, hashLength }) =>
  new Uint8Array(
    createHash('shake256', { outputLength: hashLength }).update(password).update(salt).digest(),
  );
