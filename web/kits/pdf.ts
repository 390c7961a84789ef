import { hostOrigin } from '../core/api';
import { qrMatrix } from '../core/qr';
import {
  issueDate,
  letterParagraphs,
  partFileName,
  partLink,
  type PrintableKit,
  type PrintablePart,
} from './printable';

/**
 * One-page PDF files written by hand: the page is a short list of drawing
 * commands in the three standard fonts, so no PDF library is needed and a
 * part's file stays a few kilobytes.
 */

const PAGE_WIDTH = 595;
const PAGE_HEIGHT = 842;
const MARGIN = 56;
const QR_SIZE = 150;
const WORDS_LEFT = MARGIN + QR_SIZE + 30;
const TEXT_WIDTH = 92;
const CODE_PIECE = 80;

/** WinAnsi text for a string operand: other characters become "?", and "\", "(" and ")" are escaped. */
export function pdfText(text: string): string {
  let out = '';
  for (const character of text) {
    const code = character.codePointAt(0)!;
    const plain = (code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff);
    out += plain ? character : '?';
  }
  return out.replace(/[\\()]/g, (character) => `\\${character}`);
}

export const pdfString = (text: string): string => `(${pdfText(text)})`;

/** Greedy wrapping at white space; a word longer than the width stands alone. */
export function wrapWords(text: string, width: number): string[] {
  const lines: string[] = [];
  let line = '';
  for (const word of text.split(/\s+/).filter(Boolean)) {
    if (line !== '' && line.length + 1 + word.length > width) {
      lines.push(line);
      line = word;
    } else {
      line = line === '' ? word : `${line} ${word}`;
    }
  }
  if (line !== '') lines.push(line);
  return lines;
}

const number = (value: number) => value.toFixed(2);

/** The drawing commands of one part's page. */
export function partPageCommands(kit: PrintableKit, part: PrintablePart, origin: string): string[] {
  const commands: string[] = [];
  let y = PAGE_HEIGHT - MARGIN;
  const text = (font: string, size: number, x: number, at: number, value: string) =>
    commands.push(`BT /${font} ${size} Tf ${x} ${number(at)} Td ${pdfString(value)} Tj ET`);
  const paragraph = (value: string, size = 10.5, gap = 6) => {
    for (const line of wrapWords(value, TEXT_WIDTH)) {
      y -= size + 3;
      text('F1', size, MARGIN, y, line);
    }
    y -= gap;
  };
  const letter = letterParagraphs(kit, part, origin);

  y -= 18;
  text('F2', 20, MARGIN, y, 'Tessalock emergency key');
  y -= 24;
  text('F2', 12, MARGIN, y, `Part ${part.x} of ${kit.n} · ${kit.m} needed`);
  y -= 22;
  paragraph(
    `For: ${part.holder} · Owner: ${kit.owner} · Issued: ${issueDate(kit.issuedAt)}`,
    10.5,
    10,
  );
  paragraph(letter.greeting);
  paragraph(letter.asked);
  paragraph(letter.whatToDo);
  paragraph(letter.keepSafe, 10.5, 14);

  const matrix = qrMatrix(partLink(origin, part.code));
  const size = QR_SIZE / (matrix.length + 8);
  const top = y;
  const bottom = top - QR_SIZE;
  commands.push('1 1 1 rg', `${MARGIN} ${number(bottom)} ${QR_SIZE} ${QR_SIZE} re f`, '0 0 0 rg');
  matrix.forEach((row, r) =>
    row.forEach((dark, column) => {
      if (!dark) return;
      const left = MARGIN + (column + 4) * size;
      const lower = top - (r + 5) * size;
      const side = number(size + 0.05);
      commands.push(`${number(left)} ${number(lower)} ${side} ${side} re f`);
    }),
  );
  part.words.forEach((word, i) => {
    const row = Math.floor(i / 4);
    text('F1', 10, WORDS_LEFT + 88 * (i % 4), top - 12 - 14.5 * row, `${i + 1}. ${word}`);
  });

  y = bottom - 26;
  text('F1', 9, MARGIN, y, 'Or as one code:');
  for (let at = 0; at < part.code.length; at += CODE_PIECE) {
    y -= 12;
    text('F3', 8.5, MARGIN, y, part.code.slice(at, at + CODE_PIECE));
  }
  return commands;
}

/** A one-page PDF 1.4 file around a content stream; every character is one byte. */
export function pdfDocument(commands: readonly string[]): Uint8Array {
  const content = commands.join('\n');
  const font = (name: string) =>
    `<< /Type /Font /Subtype /Type1 /BaseFont /${name} /Encoding /WinAnsiEncoding >>`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${PAGE_WIDTH} ${PAGE_HEIGHT}] /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >> /Contents 4 0 R >>`,
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
    font('Helvetica'),
    font('Helvetica-Bold'),
    font('Courier'),
  ];
  let file = '%PDF-1.4\n';
  const offsets: number[] = [];
  objects.forEach((body, i) => {
    offsets.push(file.length);
    file += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = file.length;
  file += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) file += `${String(offset).padStart(10, '0')} 00000 n \n`;
  file += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  const bytes = new Uint8Array(file.length);
  for (let i = 0; i < file.length; i++) bytes[i] = file.charCodeAt(i) & 0xff;
  return bytes;
}

export function partPdf(kit: PrintableKit, part: PrintablePart, origin: string): Uint8Array {
  return pdfDocument(partPageCommands(kit, part, origin));
}

/** One file per part, in part order. */
export function kitPdfs(
  kit: PrintableKit,
  origin = hostOrigin(),
): { name: string; bytes: Uint8Array }[] {
  return kit.parts.map((part) => ({
    name: partFileName(kit, part),
    bytes: partPdf(kit, part, origin),
  }));
}
