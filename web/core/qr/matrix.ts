import { alignmentCentres } from './tables';

/** A square of modules under construction: values and which modules the function patterns reserve. */
export interface Grid {
  size: number;
  dark: Uint8Array;
  reserved: Uint8Array;
}

export function emptyGrid(version: number): Grid {
  const size = version * 4 + 17;
  return { size, dark: new Uint8Array(size * size), reserved: new Uint8Array(size * size) };
}

function setFunction(grid: Grid, row: number, col: number, dark: boolean) {
  const at = row * grid.size + col;
  grid.dark[at] = dark ? 1 : 0;
  grid.reserved[at] = 1;
}

function finder(grid: Grid, centreRow: number, centreCol: number) {
  for (let dr = -4; dr <= 4; dr++) {
    for (let dc = -4; dc <= 4; dc++) {
      const row = centreRow + dr;
      const col = centreCol + dc;
      if (row < 0 || col < 0 || row >= grid.size || col >= grid.size) continue;
      const ring = Math.max(Math.abs(dr), Math.abs(dc));
      setFunction(grid, row, col, ring !== 2 && ring !== 4);
    }
  }
}

function alignment(grid: Grid, centreRow: number, centreCol: number) {
  for (let dr = -2; dr <= 2; dr++) {
    for (let dc = -2; dc <= 2; dc++) {
      setFunction(grid, centreRow + dr, centreCol + dc, Math.max(Math.abs(dr), Math.abs(dc)) !== 1);
    }
  }
}

/** Finder, timing and alignment patterns, the dark module, and the reserved format and version areas. */
export function drawFunctionPatterns(grid: Grid, version: number) {
  const { size } = grid;
  for (let i = 0; i < size; i++) {
    setFunction(grid, 6, i, i % 2 === 0);
    setFunction(grid, i, 6, i % 2 === 0);
  }
  finder(grid, 3, 3);
  finder(grid, 3, size - 4);
  finder(grid, size - 4, 3);
  const centres = alignmentCentres[version]!;
  const last = centres.length - 1;
  centres.forEach((row, i) =>
    centres.forEach((col, j) => {
      const onFinder = (i === 0 && j === 0) || (i === 0 && j === last) || (i === last && j === 0);
      if (!onFinder) alignment(grid, row, col);
    }),
  );
  drawFormat(grid, 0);
  if (version >= 7) drawVersion(grid, version);
}

/** The 15 format bits for level M and a mask: BCH(15,5) with 0x537, masked with 0x5412. */
export function formatBits(mask: number): number {
  const data = (0b00 << 3) | mask;
  let rem = data;
  for (let i = 0; i < 10; i++) rem = (rem << 1) ^ ((rem >>> 9) * 0x537);
  return ((data << 10) | rem) ^ 0x5412;
}

/** The 18 version bits: BCH(18,6) with 0x1F25. */
export function versionBits(version: number): number {
  let rem = version;
  for (let i = 0; i < 12; i++) rem = (rem << 1) ^ ((rem >>> 11) * 0x1f25);
  return (version << 12) | rem;
}

const bit = (value: number, i: number) => ((value >>> i) & 1) !== 0;

/** Both copies of the format information (bit 0 is the least significant), and the dark module. */
export function drawFormat(grid: Grid, mask: number) {
  const bits = formatBits(mask);
  const { size } = grid;
  for (let i = 0; i <= 5; i++) setFunction(grid, i, 8, bit(bits, i));
  setFunction(grid, 7, 8, bit(bits, 6));
  setFunction(grid, 8, 8, bit(bits, 7));
  setFunction(grid, 8, 7, bit(bits, 8));
  for (let i = 9; i < 15; i++) setFunction(grid, 8, 14 - i, bit(bits, i));
  for (let i = 0; i < 8; i++) setFunction(grid, 8, size - 1 - i, bit(bits, i));
  for (let i = 8; i < 15; i++) setFunction(grid, size - 15 + i, 8, bit(bits, i));
  setFunction(grid, size - 8, 8, true);
}

/** Both 6-by-3 copies of the version information. */
export function drawVersion(grid: Grid, version: number) {
  const bits = versionBits(version);
  for (let i = 0; i < 18; i++) {
    const a = grid.size - 11 + (i % 3);
    const b = Math.floor(i / 3);
    setFunction(grid, b, a, bit(bits, i));
    setFunction(grid, a, b, bit(bits, i));
  }
}

/** The codewords' bits in the zigzag order, into the modules no pattern reserves; leftovers stay light. */
export function placeCodewords(grid: Grid, codewords: Uint8Array) {
  const { size } = grid;
  const total = codewords.length * 8;
  let i = 0;
  for (let right = size - 1; right >= 1; right -= 2) {
    if (right === 6) right = 5;
    const upward = ((right + 1) & 2) === 0;
    for (let step = 0; step < size; step++) {
      const row = upward ? size - 1 - step : step;
      for (let j = 0; j < 2; j++) {
        const at = row * size + right - j;
        if (grid.reserved[at]) continue;
        grid.dark[at] = i < total ? (codewords[i >>> 3]! >>> (7 - (i & 7))) & 1 : 0;
        i++;
      }
    }
  }
}

const maskConditions: readonly ((row: number, col: number) => boolean)[] = [
  (r, c) => (r + c) % 2 === 0,
  (r) => r % 2 === 0,
  (_r, c) => c % 3 === 0,
  (r, c) => (r + c) % 3 === 0,
  (r, c) => (Math.floor(r / 2) + Math.floor(c / 3)) % 2 === 0,
  (r, c) => ((r * c) % 2) + ((r * c) % 3) === 0,
  (r, c) => (((r * c) % 2) + ((r * c) % 3)) % 2 === 0,
  (r, c) => (((r + c) % 2) + ((r * c) % 3)) % 2 === 0,
];

/** A copy of the grid with the mask applied to every module no pattern reserves. */
export function applyMask(grid: Grid, mask: number): Grid {
  const { size } = grid;
  const dark = grid.dark.slice();
  const condition = maskConditions[mask]!;
  const { reserved } = grid;
  for (let row = 0, at = 0; row < size; row++) {
    for (let col = 0; col < size; col++, at++) {
      if (!reserved[at] && condition(row, col)) dark[at] = dark[at]! ^ 1;
    }
  }
  return { size, dark, reserved: grid.reserved };
}
