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
  if (offset + length > block.length) {
    block = crypto.getRandomValues(new Uint8Array(BLOCK_BYTES));
    offset = 0;
  }
  const nonce = block.slice(offset, offset + length);
  block.fill(0, offset, offset + length);
  offset += length;
  return nonce;
}
