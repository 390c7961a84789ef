import { reedSolomon } from './reedSolomon';
import { countBits, dataCodewords, levelMBlocks } from './tables';

/** Byte-mode data codewords of a version: mode, count, bytes, terminator, padding. */
export function dataBytes(bytes: Uint8Array, version: number): Uint8Array {
  const capacityBits = dataCodewords(version) * 8;
  const bits: number[] = [];
  const put = (value: number, width: number) => {
    for (let i = width - 1; i >= 0; i--) bits.push((value >>> i) & 1);
  };
  put(0b0100, 4);
  put(bytes.length, countBits(version));
  for (const byte of bytes) put(byte, 8);
  put(0, Math.min(4, capacityBits - bits.length));
  put(0, (8 - (bits.length % 8)) % 8);
  const out = new Uint8Array(dataCodewords(version));
  for (let i = 0; i < bits.length; i++) out[i >>> 3] = out[i >>> 3]! | (bits[i]! << (7 - (i & 7)));
  for (let i = bits.length / 8, pad = 0xec; i < out.length; i++, pad ^= 0xec ^ 0x11) out[i] = pad;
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
  const out: number[] = [];
  const longest = Math.max(...blocks.map((block) => block.length));
  for (let i = 0; i < longest; i++) {
    for (const block of blocks) if (i < block.length) out.push(block[i]!);
  }
  for (let i = 0; i < ecPerBlock; i++) for (const ec of corrections) out.push(ec[i]!);
  return Uint8Array.from(out);
}
