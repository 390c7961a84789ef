import { interleavedCodewords, dataBytes } from './codewords';
import {
  applyMask,
  drawFormat,
  drawFunctionPatterns,
  drawVersion,
  emptyGrid,
  placeCodewords,
} from './matrix';
import { penalty } from './score';
import { byteCapacity, maxQrVersion } from './tables';

export { maxQrVersion } from './tables';

/** Rows of 0 (light) and 1 (dark), row index first. */
export type QrMatrix = number[][];

export interface QrOptions {
  /** Use only this mask (0 to 7) instead of choosing the best. */
  mask?: number;
}

/** Encodes text as a QR code: byte mode, level M, the smallest version from 1 to 14. */
export function qrMatrix(text: string, { mask }: QrOptions = {}): QrMatrix {
  const bytes = new TextEncoder().encode(text);
  let version = 1;
  while (version <= maxQrVersion && byteCapacity(version) < bytes.length) version++;
  if (version > maxQrVersion) {
    throw new Error(
      `payload is too long for a version-${maxQrVersion} QR code at level M: ${bytes.length} bytes, ` +
        `limit ${byteCapacity(maxQrVersion)}`,
    );
  }
  if (mask !== undefined && !(Number.isInteger(mask) && mask >= 0 && mask <= 7)) {
    throw new RangeError(`mask must be 0 to 7, not ${mask}`);
  }
  const base = emptyGrid(version);
  drawFunctionPatterns(base, version);
  placeCodewords(base, interleavedCodewords(dataBytes(bytes, version), version));

  let best: { grid: ReturnType<typeof applyMask>; score: number } | undefined;
  for (const candidate of mask === undefined ? [0, 1, 2, 3, 4, 5, 6, 7] : [mask]) {
    const grid = applyMask(base, candidate);
    drawFormat(grid, candidate);
    if (version >= 7) drawVersion(grid, version);
    const score = mask === undefined ? penalty(grid) : 0;
    if (!best || score < best.score) best = { grid, score };
  }
  const { size, dark } = best!.grid;
  return Array.from({ length: size }, (_, row) =>
    Array.from(dark.subarray(row * size, (row + 1) * size)),
  );
}
