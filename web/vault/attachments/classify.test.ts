import { describe, expect, it } from 'vitest';
import {
  fileExt,
  fileKind,
  formatSize,
  isImage,
  isPlayable,
  mediaKind,
  mediaType,
  previewType,
} from './classify';

describe('classification', () => {
  it.each([
    ['report.PDF', 'pdf'],
    ['.bashrc', ''],
    ['name.', ''],
    ['archive.tar.gz', 'gz'],
    ['plain', ''],
  ])('extension of %s', (name, ext) => expect(fileExt(name)).toBe(ext));

  it.each([
    ['tax.pdf', '', 'pdf', 'PDF'],
    ['scan', 'application/pdf', 'pdf', 'PDF'],
    ['Budget.XLSX', '', 'excel', 'XLS'],
    ['deck.key', '', 'powerpoint', 'PPT'],
    ['photo.heic', '', 'image', 'IMG'],
    ['clip', 'video/quicktime', 'video', 'VID'],
    ['notes', 'text/plain', 'text', 'TXT'],
    ['voice', 'audio/ogg', 'audio', 'AUD'],
    ['main.rs', '', 'code', 'CODE'],
    ['blob', 'application/x-thing', 'file', 'FILE'],
    ['blob', null, 'file', 'FILE'],
  ])('%s (%s) is %s', (name, type, kind, label) => {
    expect(fileKind(name, type)).toMatchObject({ kind, label });
  });

  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '1.5 KB'],
    [10 * 1024 + 400, '10 KB'],
    [5 * 1024 * 1024, '5 MB'],
    [3 * 1024 ** 4, '3072 GB'],
  ])('%d bytes read %s', (bytes, text) => expect(formatSize(bytes)).toBe(text));

  it.each([
    [{ name: 'a.bin', type: 'video/mp4' }, 'video', 'video/mp4'],
    [{ name: 'a.mov', type: '' }, 'video', 'video/quicktime'],
    [{ name: 'a.opus', type: 'application/octet-stream' }, 'audio', 'audio/ogg'],
    [{ name: 'a.m4a', type: 'audio/x-m4a' }, 'audio', 'audio/x-m4a'],
    [{ name: 'a.pdf', type: 'application/pdf' }, undefined, 'application/pdf'],
    [{ name: 'a', type: '' }, undefined, 'application/octet-stream'],
  ])('media of %j', (att, kind, type) => {
    expect(mediaKind(att)).toBe(kind);
    expect(isPlayable(att)).toBe(kind !== undefined);
    expect(mediaType(att)).toBe(type);
  });

  it.each([
    [{ name: 'x', type: 'image/avif' }, true, 'image/avif'],
    [{ name: 'Logo.SVG', type: 'text/xml' }, true, 'image/svg+xml'],
    [{ name: 'scan.heic', type: 'image/heic' }, false, 'image/heic'],
    [{ name: 'scan.tiff', type: '' }, false, 'application/octet-stream'],
    [{ name: 'p.JPG', type: '' }, true, 'application/octet-stream'],
  ])('picture %j', (att, image, type) => {
    expect(isImage(att)).toBe(image);
    expect(previewType(att)).toBe(type);
  });
});
