import { describe, expect, it } from 'vitest';
import { maxQrVersion, qrMatrix } from '.';
import { formatBits, versionBits } from './matrix';
import { penalty } from './score';
import { byteCapacity } from './tables';
import { zbarDecodeMatrix } from './testing';

const versionOf = (matrix: number[][]) => (matrix.length - 17) / 4;
const utf8Length = (text: string) => new TextEncoder().encode(text).length;
/** A text of exactly the capacity of the version, so that it needs that version. */
const fillVersion = (version: number) => 'v'.repeat(byteCapacity(version));
const bits = (value: number, width: number) => value.toString(2).padStart(width, '0');

describe('qrMatrix', () => {
  it('reads back exactly for every version, every forced mask and the chosen one', async () => {
    const cases: { text: string; mask?: number; matrix: number[][] }[] = [];
    for (let version = 1; version <= maxQrVersion; version++) {
      const text = `${version}:`.padEnd(byteCapacity(version), 'abcXYZ019-');
      for (const mask of [undefined, 0, 1, 2, 3, 4, 5, 6, 7]) {
        const matrix = qrMatrix(text, { mask });
        expect(versionOf(matrix)).toBe(version);
        cases.push({ text, mask, matrix });
      }
    }
    // A few decoders at a time, to spare a shared machine.
    const worker = async () => {
      for (let next = cases.shift(); next; next = cases.shift()) {
        const back = await zbarDecodeMatrix(next.matrix);
        expect(back, `${next.matrix.length} modules, mask ${next.mask}`).toBe(next.text);
      }
    };
    await Promise.all(Array.from({ length: 4 }, worker));
  });

  it.each([
    ['empty', '', 1],
    ['14 bytes', 'abcdefghijklmn', 1],
    ['15 bytes', 'abcdefghijklmno', 2],
    ['362 bytes', 'z'.repeat(362), 14],
    ['digits only', '0123456789'.repeat(5), 4],
    ['upper-case letters and digits', 'OTPAUTH://TOTP/TESSALOCK:ANNA?SECRET=JBSWY3DPEHPK3PXP', 4],
    ['two- and three-byte UTF-8', 'Grüße, Jürgen — €5 · ☃ 鍵', 3],
    // Half-width katakana: their UTF-8 bytes are also valid Shift-JIS, which tempts a decoder to re-read them.
    ['bytes that are valid Shift-JIS', 'ｱｲｳｴｵｶｷｸｹｺ', 3],
  ])('%s: exact text back at the smallest version', async (_name, text, version) => {
    const matrix = qrMatrix(text);
    expect(versionOf(matrix)).toBe(version);
    expect(matrix).toHaveLength(4 * version + 17);
    expect(
      matrix.every((row) => row.length === matrix.length && row.every((m) => m === 0 || m === 1)),
    ).toBe(true);
    expect(await zbarDecodeMatrix(matrix)).toBe(text);
  });

  it('measures text in UTF-8 bytes', () => {
    const text = 'é'.repeat(8); // 8 characters, 16 bytes
    expect(utf8Length(text)).toBe(16);
    expect(versionOf(qrMatrix(text))).toBe(2);
  });

  it('refuses 363 bytes with the exact message', () => {
    expect(() => qrMatrix('z'.repeat(363))).toThrow(
      new Error('payload is too long for a version-14 QR code at level M: 363 bytes, limit 362'),
    );
    // 182 two-byte characters are 364 bytes.
    expect(() => qrMatrix('ß'.repeat(182))).toThrow('364 bytes, limit 362');
  });

  it('holds 14 bytes in version 1 and 362 in version 14', () => {
    expect(byteCapacity(1)).toBe(14);
    expect(byteCapacity(14)).toBe(362);
    for (let version = 2; version <= maxQrVersion; version++) {
      expect(versionOf(qrMatrix(fillVersion(version)))).toBe(version);
      expect(versionOf(qrMatrix(fillVersion(version - 1) + 'x'))).toBe(version);
    }
  });

  it('still reads the exact text with a few codewords damaged', async () => {
    for (const version of [1, 5, 14]) {
      const text = `damaged ${version} `.padEnd(byteCapacity(version), 'qrs');
      const matrix = qrMatrix(text);
      const size = matrix.length;
      // The zigzag starts in the two right-most columns at the bottom: 12 rows there are three codewords.
      for (let row = size - 12; row < size; row++) {
        for (const col of [size - 1, size - 2]) matrix[row]![col] = 1 - matrix[row]![col]!;
      }
      expect(await zbarDecodeMatrix(matrix)).toBe(text);
    }
  });

  it('writes the fixed format and version information', () => {
    expect(bits(formatBits(0), 15)).toBe('101010000010010');
    expect(bits(versionBits(7), 18)).toBe('000111110010010100');
    expect(bits(versionBits(14), 18)).toBe('001110011000001101');
    // The first copy of the format bits, read from the matrix: column 8 downwards, then row 8 leftwards.
    const matrix = qrMatrix('format', { mask: 0 });
    const column = [0, 1, 2, 3, 4, 5, 7, 8].map((r) => matrix[r]![8]);
    const row = [7, 5, 4, 3, 2, 1, 0].map((c) => matrix[8]![c]);
    expect([...column, ...row].reverse().join('')).toBe('101010000010010');
    // Version information at the bottom left of a version-7 code: 6 columns of 3 modules, bit 0 first.
    const v7 = qrMatrix(fillVersion(7));
    const read: number[] = [];
    for (let i = 0; i < 18; i++) read.push(v7[v7.length - 11 + (i % 3)]![Math.floor(i / 3)]!);
    expect(read.reverse().join('')).toBe('000111110010010100');
  });

  it('keeps the candidate with the lowest score, the lower mask on a tie', () => {
    for (const text of ['', 'mask choice', fillVersion(7), fillVersion(14)]) {
      const scores = [0, 1, 2, 3, 4, 5, 6, 7].map((mask) => {
        const matrix = qrMatrix(text, { mask });
        return penalty({
          size: matrix.length,
          dark: Uint8Array.from(matrix.flat()),
          reserved: new Uint8Array(),
        });
      });
      const best = scores.indexOf(Math.min(...scores));
      expect(qrMatrix(text)).toEqual(qrMatrix(text, { mask: best }));
    }
  });

  it('refuses a mask outside 0 to 7', () => {
    expect(() => qrMatrix('x', { mask: 8 })).toThrow(RangeError);
  });
});

describe('penalty', () => {
  /** A square grid whose first row is `line` and the rest alternate so they add nothing of rules 1 to 3. */
  const scoreOf = (rows: string[]) => {
    const size = rows.length;
    return penalty({
      size,
      dark: Uint8Array.from(rows.join('').split('').map(Number)),
      reserved: new Uint8Array(),
    });
  };

  it.each([
    // 5x5 checkerboards score only the balance term: 13 of 25 dark is 52 %, which adds 0.
    ['checkerboard', ['10101', '01010', '10101', '01010', '10101'], 0],
    // One light square: every row and column is a run of five (3 each) and 16 two-by-two squares (3 each);
    // no dark modules at all is 0 % dark, which adds 100.
    ['all light', ['00000', '00000', '00000', '00000', '00000'], 10 * 3 + 16 * 3 + 100],
  ])('%s', (_name, rows, score) => {
    expect(scoreOf(rows)).toBe(score);
  });

  it('counts a finder-like pattern touching the edge or beside four light modules', () => {
    const base = (first: string) => {
      const size = first.length;
      const rows = [first];
      for (let r = 1; r < size; r++)
        rows.push(Array.from({ length: size }, (_, c) => (r + c) % 2).join(''));
      return scoreOf(rows);
    };
    const plain = (first: string) => base(first.replace(/./g, (_, i: number) => String(i % 2)));
    // Dark 1:1:3:1:1 at the left edge, followed by light modules to the right.
    const atEdge = '10111010101';
    const inside = '01011101010';
    expect(base(atEdge) - plain(atEdge)).toBeGreaterThanOrEqual(40);
    expect(base(inside) - plain(inside)).toBeLessThan(40);
  });
});
