import { CryptoError } from '../crypto';

/**
 * GF(2^8) with the reduction polynomial x^8 + x^4 + x^3 + x + 1 (0x11B) and
 * generator 3. The tables are built once; every operation is a look-up.
 * Addition and subtraction are XOR.
 */
const EXP = new Uint8Array(510);
const LOG = new Uint8Array(256);

{
  let value = 1;
  for (let i = 0; i < 255; i++) {
    EXP[i] = value;
    LOG[value] = i;
    let doubled = value << 1;
    if (doubled & 0x100) doubled ^= 0x11b;
    value = doubled ^ value;
  }
  for (let i = 255; i < 510; i++) EXP[i] = EXP[i - 255]!;
}

export function gfMul(a: number, b: number): number {
  if (a === 0 || b === 0) return 0;
  return EXP[LOG[a]! + LOG[b]!]!;
}

export function gfDiv(a: number, b: number): number {
  if (b === 0) throw new CryptoError('SHAMIR_INTERNAL', 'Division by zero');
  if (a === 0) return 0;
  return EXP[LOG[a]! + 255 - LOG[b]!]!;
}
