import { describe, expect, it } from 'vitest';
import { pdfDocument, pdfText, wrapWords } from './pdf';
import {
  issueDate,
  partFileName,
  partFromHash,
  partLink,
  safeFileName,
  wordRows,
} from './printable';

describe('file names', () => {
  it.each([
    ['José Núñez / Trust', 1, 3, 'Tessalock_emergency_key_part_1_of_3_Jose_Nunez_Trust.pdf'],
    ['  ###  ', 2, 3, 'Tessalock_emergency_key_part_2_of_3_unnamed.pdf'],
    ['Łukasz', 2, 2, 'Tessalock_emergency_key_part_2_of_2_ukasz.pdf'],
    [
      'Safe-deposit box or executor',
      3,
      3,
      'Tessalock_emergency_key_part_3_of_3_Safe_deposit_box_or_executor.pdf',
    ],
  ])('%s as part %i of %i', (holder, x, n, name) => {
    expect(partFileName({ n }, { x, holder })).toBe(name);
  });

  it('makes nothing of a name without letters or digits', () => {
    expect(safeFileName('')).toBe('unnamed');
    expect(safeFileName('___')).toBe('unnamed');
  });
});

describe('PDF text', () => {
  it.each([
    ['plain', 'plain'],
    ['A (B) \\ C', 'A \\(B\\) \\\\ C'],
    ['Łukasz', '?ukasz'],
    ['Part 1 of 3 · 2 needed', 'Part 1 of 3 · 2 needed'],
    ['tab\there', 'tab?here'],
    ['emoji 🙂', 'emoji ?'],
  ])('writes %j as %j', (text, written) => {
    expect(pdfText(text)).toBe(written);
  });

  it('wraps at white space and lets a long word stand alone', () => {
    expect(wrapWords('aa bb cc  dd', 5)).toEqual(['aa bb', 'cc dd']);
    expect(wrapWords('a verylongword b', 5)).toEqual(['a', 'verylongword', 'b']);
    expect(wrapWords('   ', 5)).toEqual([]);
  });

  it('lays out the file with correct offsets, one byte per character', () => {
    const bytes = pdfDocument(['BT /F1 10 Tf 56 700 Td (caf\u00e9) Tj ET']);
    const file = String.fromCharCode(...bytes);
    expect(file.startsWith('%PDF-1.4\n')).toBe(true);
    expect(file.endsWith('%%EOF\n')).toBe(true);
    expect(bytes).toContain(0xe9);
    const xref = Number(/startxref\n(\d+)\n/.exec(file)![1]);
    expect(file.slice(xref, xref + 4)).toBe('xref');
    const offsets = [...file.matchAll(/^(\d{10}) 00000 n $/gm)].map((match) => Number(match[1]));
    expect(offsets.map((offset) => file.slice(offset, offset + 7))).toEqual(
      offsets.map((_, i) => `${i + 1} 0 obj`),
    );
  });
});

describe('printable pieces', () => {
  it('writes the issuing day as day, month name and year', () => {
    expect(issueDate('2024-03-05T12:00:00Z')).toBe('5 March 2024');
    expect(issueDate('2026-12-17T12:00:00Z')).toBe('17 December 2026');
  });

  it('links a part and reads it back only from an exact fragment', () => {
    expect(partLink('https://vault.example', 'Ab-_9')).toBe(
      'https://vault.example/emergency#p=Ab-_9',
    );
    expect(partFromHash('#p=Ab-_9')).toBe('Ab-_9');
    for (const fragment of ['#p=', '#p=a b', '#q=abc', 'p=abc', '#p=abc=']) {
      expect(partFromHash(fragment)).toBeUndefined();
    }
  });

  it('numbers the words in rows of four', () => {
    const rows = wordRows(Array.from({ length: 40 }, (_, i) => `w${i}`));
    expect(rows).toHaveLength(10);
    expect(rows[9]).toEqual([
      { number: 37, word: 'w36' },
      { number: 38, word: 'w37' },
      { number: 39, word: 'w38' },
      { number: 40, word: 'w39' },
    ]);
  });
});
