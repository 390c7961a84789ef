import { decodeText } from '../readerKit/text';

export type SniffedFormat = 'kdbx' | '1pux' | 'pass' | 'bitwarden-json' | 'csv';

export const kdbxMagic = [0x03, 0xd9, 0xa2, 0x9a];
export const zipMagic = [0x50, 0x4b, 0x03, 0x04];

const startsWith = (bytes: Uint8Array, magic: number[]) =>
  magic.every((byte, index) => bytes[index] === byte);

/** Which reader an export is for, by its first bytes and its name; null when none fits. */
export function sniffFormat({
  name,
  bytes,
}: {
  name: string;
  bytes: Uint8Array;
}): SniffedFormat | null {
  const lower = name.toLowerCase();
  if (startsWith(bytes, kdbxMagic)) return 'kdbx';
  if (startsWith(bytes, zipMagic)) {
    return lower.endsWith('.1pux') || lower.endsWith('.zip') || !lower.includes('.')
      ? '1pux'
      : null;
  }
  if (lower.endsWith('.gpg')) return 'pass';
  if (bytes.length === 0) return null;
  const head = decodeText(bytes.subarray(0, 64)).trimStart();
  if (head.startsWith('{')) return 'bitwarden-json';
  const firstLine = head.split(/\r\n|\r|\n/, 1)[0] ?? '';
  if (lower.endsWith('.csv') || firstLine.includes(',')) return 'csv';
  return null;
}
