import type { Bytes } from './encoding';
import { sodium } from './sodium';

/** Unkeyed BLAKE2b of `length` bytes (16 to 64). */
export async function blake2b(bytes: Bytes, length: number): Promise<Bytes> {
  return (await sodium()).crypto_generichash(length, bytes, null);
}

/** Overwrites secret bytes in place once they are no longer needed. */
export async function wipeBytes(bytes: Bytes): Promise<void> {
  (await sodium()).memzero(bytes);
}
