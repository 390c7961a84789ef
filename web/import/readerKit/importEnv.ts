import type { Argon2Function } from './argon2';

/** What the worker lends every reader. */
export interface ImportEnv {
  argon2: Argon2Function;
}
