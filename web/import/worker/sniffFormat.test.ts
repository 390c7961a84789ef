import { describe, expect, it } from 'vitest';
import { sniffFormat } from './sniffFormat';

const text = (value: string) => new TextEncoder().encode(value);
const zip = new Uint8Array([0x50, 0x4b, 0x03, 0x04, 0, 0]);

describe('sniffFormat', () => {
  it.each([
    ['db.kdbx', new Uint8Array([0x03, 0xd9, 0xa2, 0x9a, 0x67, 0xfb]), 'kdbx'],
    ['anything.csv', new Uint8Array([0x03, 0xd9, 0xa2, 0x9a]), 'kdbx'],
    ['export.1pux', zip, '1pux'],
    ['Export.ZIP', zip, '1pux'],
    ['export', zip, '1pux'],
    ['letter.docx', zip, null],
    ['site.com.gpg', new Uint8Array([0x85, 0x01]), 'pass'],
    ['empty.csv', new Uint8Array(), null],
    ['vault.json', text('\uFEFF \n {"items":[]}'), 'bitwarden-json'],
    ['export.csv', text('name only\nrow'), 'csv'],
    ['export.txt', text('url,username\r\n'), 'csv'],
    ['export.txt', text('just some words\nwith, a comma later'), null],
  ])('reads %s', (name, bytes, format) => expect(sniffFormat({ name, bytes })).toBe(format));
});
