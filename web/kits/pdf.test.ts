import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { randomKey } from '../core/crypto';
import { combineParts, createKit } from '../core/kits';
import { kitPdfs } from './pdf';
import type { PrintableKit } from './printable';

/** The files go through the real PDF tools: a checker, a text extractor and a QR reader. */
const origin = 'https://vault.example';
const dir = mkdtempSync(join(tmpdir(), 'tessalock-kit-pdf-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const run = (command: string, ...args: string[]) =>
  execFileSync(command, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

describe('kit PDFs', async () => {
  const vmk = await randomKey();
  const made = await createKit(vmk, { m: 2, n: 3 });
  const holders = ['A (B) \\ C', 'Łukasz', 'Safe-deposit box'];
  const kit: PrintableKit = {
    m: 2,
    n: 3,
    delayDays: 7,
    owner: 'ann@example.com',
    issuedAt: '2024-03-05T12:00:00Z',
    parts: made.parts.map(({ x, words, code }) => ({ x, holder: holders[x - 1]!, words, code })),
  };
  const files = kitPdfs(kit, origin).map(({ name, bytes }) => {
    const path = join(dir, name);
    writeFileSync(path, bytes);
    return { name, path, bytes };
  });
  const texts = files.map(({ path }) => run('pdftotext', '-layout', path, '-'));

  it('names one small file per part', () => {
    expect(files.map(({ name }) => name)).toEqual([
      'Tessalock_emergency_key_part_1_of_3_A_B_C.pdf',
      'Tessalock_emergency_key_part_2_of_3_ukasz.pdf',
      'Tessalock_emergency_key_part_3_of_3_Safe_deposit_box.pdf',
    ]);
    for (const { bytes } of files) expect(bytes.length).toBeLessThan(48 * 1024);
  });

  it('passes the structural check', () => {
    for (const { path } of files)
      expect(run('qpdf', '--check', path)).toMatch(/No syntax or stream encoding errors/);
  });

  it('carries the page texts', () => {
    const text = texts[1]!;
    const flat = text.replace(/\s+/g, ' ');
    expect(flat).toContain('Tessalock emergency key');
    expect(flat).toContain('Part 2 of 3 · 2 needed');
    expect(flat).toContain('For: ?ukasz · Owner: ann@example.com · Issued: 5 March 2024');
    expect(flat).toContain('Dear ?ukasz,');
    expect(flat).toContain('This page on its own opens nothing.');
    expect(flat).toContain('the other parts are with: A (B) \\ C, Safe-deposit box.');
    expect(flat).toContain('waiting period of 7 days');
    expect(flat).toContain('Or as one code:');
    expect(flat).toContain(kit.parts[1]!.code);
    kit.parts[1]!.words.forEach((word, i) => expect(flat).toContain(`${i + 1}. ${word}`));
    expect(texts[0]!.replace(/\s+/g, ' ')).toContain('For: A (B) \\ C · Owner');
  });

  it('draws a QR code of the part link', () => {
    files.forEach(({ path }, i) => {
      const image = join(dir, `page-${i}`);
      run('pdftoppm', '-r', '150', '-png', '-singlefile', path, image);
      const read = run('zbarimg', '--raw', '-q', `${image}.png`).trim();
      expect(read).toBe(`${origin}/emergency#p=${kit.parts[i]!.code}`);
    });
  });

  it('gives words that open the vault with any two pages', async () => {
    const wordsOf = (text: string) =>
      [...text.matchAll(/(\d+)\. ([a-z]+)/g)]
        .sort((a, b) => Number(a[1]) - Number(b[1]))
        .map((match) => `${match[1]}. ${match[2]}`)
        .join('\n');
    for (const [a, b] of [
      [0, 1],
      [2, 0],
      [1, 2],
    ] as const) {
      expect(await combineParts([wordsOf(texts[a]!), wordsOf(texts[b]!)], made.wrappedVmk)).toEqual(
        vmk,
      );
    }
  });
});
