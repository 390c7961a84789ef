import { describe, expect, it, vi } from 'vitest';
import { ImportError } from '../readerKit/importError';
import { readers } from './readers';
import { fileChunkBytes, runImport, safeRunImport } from './runImport';

const text = (value: string) => new TextEncoder().encode(value);

describe('runImport', () => {
  it('refuses what no reader reads', async () => {
    await expect(runImport({ name: 'a.txt', bytes: text('hello') })).rejects.toMatchObject({
      name: 'ImportError',
      code: 'unknown_format',
    });
    await expect(runImport({ format: 'toString', bytes: text('x') })).rejects.toMatchObject({
      code: 'unknown_format',
    });
  });

  it('dispatches by the given format, then by the files, then by detection', async () => {
    const result = { format: 'x', items: [], skipped: [], warnings: [] };
    const pass = vi.spyOn(readers, 'pass').mockResolvedValue(result);
    const kdbx = vi.spyOn(readers, 'kdbx').mockResolvedValue(result);
    await runImport({ files: [] });
    await runImport({ format: 'pass', name: 'a.kdbx', bytes: text('x') });
    await runImport({ name: 'a', bytes: new Uint8Array([0x03, 0xd9, 0xa2, 0x9a]) });
    expect(pass).toHaveBeenCalledTimes(2);
    expect(kdbx).toHaveBeenCalledTimes(1);
    vi.restoreAllMocks();
  });
});

describe('safeRunImport', () => {
  it('answers with the result or only the code', async () => {
    const result = { format: 'csv:chrome', items: [], skipped: [], warnings: [] };
    vi.spyOn(readers, 'csv').mockResolvedValueOnce(result);
    expect(await safeRunImport({ name: 'a.csv', bytes: text('a,b') })).toEqual({
      ok: true,
      result,
    });
    vi.spyOn(readers, 'csv').mockRejectedValueOnce(
      new ImportError('wrong_password', 'secret detail'),
    );
    expect(await safeRunImport({ name: 'a.csv', bytes: text('a,b') })).toEqual({
      ok: false,
      code: 'wrong_password',
    });
    vi.spyOn(readers, 'csv').mockRejectedValueOnce(new RangeError('boom'));
    expect(await safeRunImport({ name: 'a.csv', bytes: text('a,b') })).toEqual({
      ok: false,
      code: 'bad_file',
    });
    vi.restoreAllMocks();
  });
});

describe('runImport with the real readers', () => {
  it('reads a posted file as it reads its bytes, chunk after chunk', async () => {
    const rows = Array.from(
      { length: 120_000 },
      (_, n) => `site${n}.example,user${n},pw-${n}-${n}`,
    );
    const csv = `\uFEFFurl,username,password\r\n${rows.join('\r\n')}\r\n`;
    expect(csv.length).toBeGreaterThan(fileChunkBytes);
    expect(await safeRunImport({ name: 'x.csv', file: new Blob([csv]) })).toEqual(
      await safeRunImport({ name: 'x.csv', bytes: text(csv) }),
    );
  });

  /** A file of `size` bytes whose every slice reads as `slice` does. */
  const fileWhose = (slice: () => Blob, size = 10) =>
    Object.assign(new Blob(['x'.repeat(size)]), { slice }) as Blob;
  it.each([
    [
      'cannot be read',
      fileWhose(
        () =>
          ({
            arrayBuffer: () => Promise.reject(new DOMException('gone', 'NotReadableError')),
          }) as Blob,
      ),
    ],
    ['changed while it was read', fileWhose(() => new Blob(['x']))],
  ])('answers a damaged file for one that %s', async (_, file) => {
    expect(await safeRunImport({ name: 'x.csv', file })).toEqual({ ok: false, code: 'bad_file' });
  });

  it('reads a CSV file end to end', async () => {
    const answer = await safeRunImport({
      name: 'x.csv',
      bytes: text('\uFEFFurl,username,password\r\na.example,ann,pw\r\n'),
    });
    expect(answer).toMatchObject({
      ok: true,
      result: { format: 'csv:generic', items: [{ value: { title: 'a.example' } }] },
    });
  });

  it('leaves out as skipped the entries too large to save, and reads on past them', async () => {
    const huge = 'x'.repeat(3_000_000);
    const answer = await safeRunImport({
      name: 'x.csv',
      bytes: text(
        `name,url,username,password,note\nHuge,https://a.example,ann,pw,${huge}\nSmall,https://b.example,bo,pw,hi\n`,
      ),
    });
    expect(answer).toMatchObject({
      ok: true,
      result: {
        items: [{ value: { title: 'Small' } }],
        skipped: [{ title: 'Huge', reason: 'too_large' }],
      },
    });
  });
});
