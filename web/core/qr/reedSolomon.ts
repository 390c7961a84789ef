import { gfExp, gfLog } from './tables';

function multiply(a: number, b: number): number {
  return a === 0 || b === 0 ? 0 : gfExp[gfLog[a]! + gfLog[b]!]!;
}

const generators = new Map<number, Uint8Array>();

/** The product of (x − 2^i) for i below `count`, highest coefficient (always 1) left out. */
function generator(count: number): Uint8Array {
  let poly = generators.get(count);
  if (poly) return poly;
  poly = new Uint8Array(count);
  poly[count - 1] = 1;
  let root = 1;
  for (let i = 0; i < count; i++) {
    for (let j = 0; j < count; j++) {
      poly[j] = multiply(poly[j]!, root) ^ (poly[j + 1] ?? 0);
    }
    root = multiply(root, 2);
  }
  generators.set(count, poly);
  return poly;
}

/** The error-correction codewords of one block: the remainder of data · x^count by the generator. */
export function reedSolomon(data: Uint8Array, count: number): Uint8Array {
  const poly = generator(count);
  const remainder = new Uint8Array(count);
  for (const byte of data) {
    const factor = byte ^ remainder[0]!;
    remainder.copyWithin(0, 1);
    remainder[count - 1] = 0;
    for (let j = 0; j < count; j++) remainder[j] = remainder[j]! ^ multiply(poly[j]!, factor);
  }
  return remainder;
}
