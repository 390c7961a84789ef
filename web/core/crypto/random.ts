/**
 * Nonces from the platform's cryptographic random source
 * (`crypto.getRandomValues`), drawn a block at a time: one call serves
 * hundreds of nonces. Each byte of a block is handed out once, as a copy, and
 * wiped from the block. Keys are not taken from here.
 */
const BLOCK_BYTES = 16 * 1024;

let block = new Uint8Array(0);
let offset = 0;

export function randomNonce(length: number): Uint8Array {
  if (length > BLOCK_BYTES) return crypto.getRandomValues(new Uint8Array(length));
  const nonce = new Uint8Array(length);
  randomNonceInto(nonce, 0, length);
  return nonce;
}

/** Writes a nonce of `length` bytes (at most a block) into `target` from `at`, as `randomNonce` draws it. */
export function randomNonceInto(target: Uint8Array, at: number, length: number): void {
  if (offset + length > block.length) {
    block = crypto.getRandomValues(new Uint8Array(BLOCK_BYTES));
    offset = 0;
  }
  for (let i = 0; i < length; i++) {
    target[at + i] = block[offset + i]!;
    block[offset + i] = 0;
  }
  offset += length;
}
