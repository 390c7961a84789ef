import { reedSolomon } from './reedSolomon';
import { countBits, dataCodewords, levelMBlocks } from './tables';

/** Byte-mode data codewords of a version: mode, count, bytes, terminator, padding. */
export function dataBytes(bytes: Uint8Array, version: number): Uint8Array {
  const out = new Uint8Array(dataCodewords(version));
  let bit = 0;
  const put = (value: number, width: number) => {
    for (let i = width - 1; i >= 0; i--, bit++) {
      if ((value >>> i) & 1) out[bit >>> 3] = out[bit >>> 3]! | (0x80 >>> (bit & 7));
    }
  };
  put(0b0100, 4);
  put(bytes.length, countBits(version));
  for (const byte of bytes) put(byte, 8);
  // The terminator and the bits up to the byte boundary are zero, as the array starts.
  bit += Math.min(4, out.length * 8 - bit);
  bit += (8 - (bit % 8)) % 8;
  for (let i = bit / 8, pad = 0xec; i < out.length; i++, pad ^= 0xec ^ 0x11) out[i] = pad;
  return out;
}

/** The data split into blocks, each with its error correction, interleaved in the standard's order. */
export function interleavedCodewords(data: Uint8Array, version: number): Uint8Array {
  const { ecPerBlock, group1, group2 } = levelMBlocks[version]!;
  const blocks: Uint8Array[] = [];
  let offset = 0;
  for (const [count, length] of [group1, group2]) {
    for (let b = 0; b < count; b++, offset += length)
      blocks.push(data.subarray(offset, offset + length));
  }
  const corrections = blocks.map((block) => reedSolomon(block, ecPerBlock));
  const out = new Uint8Array(data.length + ecPerBlock * blocks.length);
  let at = 0;
  const longest = group2[0] ? group2[1] : group1[1];
  for (let i = 0; i < longest; i++) {
    for (const block of blocks) if (i < block.length) out[at++] = block[i]!;
  }
  for (let i = 0; i < ecPerBlock; i++) for (const ec of corrections) out[at++] = ec[i]!;
  return out;
}
