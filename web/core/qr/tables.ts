// Fixed tables of the QR Code standard for error-correction level M, versions 1 to 14.

export const maxQrVersion = 14;

/** One version's level-M block structure. */
export interface BlockLayout {
  /** Error-correction codewords per block. */
  ecPerBlock: number;
  /** Blocks of the first group and their data codewords. */
  group1: readonly [blocks: number, dataPerBlock: number];
  /** Blocks of the second group and their data codewords (one more than the first group's). */
  group2: readonly [blocks: number, dataPerBlock: number];
}

/** Indexed by version; entry 0 unused. */
export const levelMBlocks: readonly BlockLayout[] = [
  { ecPerBlock: 0, group1: [0, 0], group2: [0, 0] },
  { ecPerBlock: 10, group1: [1, 16], group2: [0, 0] },
  { ecPerBlock: 16, group1: [1, 28], group2: [0, 0] },
  { ecPerBlock: 26, group1: [1, 44], group2: [0, 0] },
  { ecPerBlock: 18, group1: [2, 32], group2: [0, 0] },
  { ecPerBlock: 24, group1: [2, 43], group2: [0, 0] },
  { ecPerBlock: 16, group1: [4, 27], group2: [0, 0] },
  { ecPerBlock: 18, group1: [4, 31], group2: [0, 0] },
  { ecPerBlock: 22, group1: [2, 38], group2: [2, 39] },
  { ecPerBlock: 22, group1: [3, 36], group2: [2, 37] },
  { ecPerBlock: 26, group1: [4, 43], group2: [1, 44] },
  { ecPerBlock: 30, group1: [1, 50], group2: [4, 51] },
  { ecPerBlock: 22, group1: [6, 36], group2: [2, 37] },
  { ecPerBlock: 22, group1: [8, 37], group2: [1, 38] },
  { ecPerBlock: 24, group1: [4, 40], group2: [5, 41] },
];

/** Centres of the alignment patterns on each axis, indexed by version. */
export const alignmentCentres: readonly (readonly number[])[] = [
  [],
  [],
  [6, 18],
  [6, 22],
  [6, 26],
  [6, 30],
  [6, 34],
  [6, 22, 38],
  [6, 24, 42],
  [6, 26, 46],
  [6, 28, 50],
  [6, 30, 54],
  [6, 32, 58],
  [6, 34, 62],
  [6, 26, 46, 66],
];

/** Bits left after the last codeword, indexed by version. */
export const remainderBits: readonly number[] = [0, 0, 7, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 3];

export function dataCodewords(version: number): number {
  const { group1, group2 } = levelMBlocks[version]!;
  return group1[0] * group1[1] + group2[0] * group2[1];
}

export function countBits(version: number): number {
  return version <= 9 ? 8 : 16;
}

/** How many bytes a version holds in byte mode. */
export function byteCapacity(version: number): number {
  return Math.floor((dataCodewords(version) * 8 - 4 - countBits(version)) / 8);
}

/** GF(256) with the polynomial 0x11D and the generator 2: exponents (doubled, to skip a modulo) and logarithms. */
export const gfExp = new Uint8Array(512);
export const gfLog = new Uint8Array(256);
{
  let value = 1;
  for (let i = 0; i < 255; i++) {
    gfExp[i] = value;
    gfLog[value] = i;
    value <<= 1;
    if (value & 0x100) value ^= 0x11d;
  }
  for (let i = 255; i < 512; i++) gfExp[i] = gfExp[i - 255]!;
}
