import { argon2d, argon2id } from 'hash-wasm';

export interface Argon2Params {
  variant: 'argon2id' | 'argon2d';
  password: Uint8Array;
  salt: Uint8Array;
  iterations: number;
  memoryKiB: number;
  parallelism: number;
  hashLength: number;
}

/** Derives an Argon2 key; the readers check the parameters' limits before calling it. */
export type Argon2Function = (params: Argon2Params) => Promise<Uint8Array>;

/** Argon2 (version 1.3) over WebAssembly, with any salt and up to 16 lanes. */
export const wasmArgon2: Argon2Function = ({ variant, memoryKiB, ...params }) =>
  (variant === 'argon2d' ? argon2d : argon2id)({
    ...params,
    memorySize: memoryKiB,
    outputType: 'binary',
  });
