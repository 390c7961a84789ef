import { describe, expect, it } from 'vitest';
import { chunkSize } from './constants';
import { randomBytes, randomKey, sameBytes } from './encoding';
import { fileDecryptor, fileEncryptor } from './fileStream';

const codeOf = (run: () => unknown) => {
  try {
    run();
  } catch (error) {
    return `${(error as { code?: string }).code}: ${(error as Error).message}`;
  }
  return 'no error';
};

async function encryptChunks(key: Uint8Array, chunks: Uint8Array[]) {
  const encryptor = await fileEncryptor(key);
  return {
    header: encryptor.header,
    chunks: chunks.map((chunk, i) => encryptor.push(chunk, i === chunks.length - 1)),
  };
}

describe('file encryption', () => {
  it('turns an empty file into a 24-byte header and one 17-byte final chunk', async () => {
    const key = await randomKey();
    const { header, chunks } = await encryptChunks(key, [new Uint8Array(0)]);
    expect(header).toHaveLength(24);
    expect(chunks.map((c) => c.length)).toEqual([17]);
    const decryptor = await fileDecryptor(key, header);
    expect(decryptor.pull(chunks[0]!)).toHaveLength(0);
    expect(() => decryptor.finish()).not.toThrow();
  });

  it('round-trips full 4 MiB chunks and a short last one', async () => {
    const key = await randomKey();
    const plain = [
      Uint8Array.from({ length: chunkSize }, (_, i) => i * 7),
      await randomBytes(1000),
    ];
    const { header, chunks } = await encryptChunks(key, plain);
    expect(chunks.map((c) => c.length)).toEqual([chunkSize + 17, 1017]);
    const decryptor = await fileDecryptor(key, header);
    const opened = chunks.map((c) => decryptor.pull(c));
    expect(opened.every((chunk, i) => sameBytes(chunk, plain[i]!))).toBe(true);
    decryptor.finish();
  });

  it('refuses a chunk over 4 MiB and any chunk after the last', async () => {
    const encryptor = await fileEncryptor(await randomKey());
    expect(codeOf(() => encryptor.push(new Uint8Array(chunkSize + 1), false))).toBe(
      'CHUNK_TOO_BIG: Chunk exceeds CHUNK_SIZE',
    );
    encryptor.push(new Uint8Array(1), true);
    expect(codeOf(() => encryptor.push(new Uint8Array(1), false))).toBe(
      'STREAM_CLOSED: Encryptor already finished',
    );
  });

  it('decrypts the chunks of a stream without its final chunk but fails at finish', async () => {
    const key = await randomKey();
    const { header, chunks } = await encryptChunks(key, [
      Uint8Array.of(1),
      Uint8Array.of(2),
      Uint8Array.of(3),
    ]);
    const decryptor = await fileDecryptor(key, header);
    expect(decryptor.pull(chunks[0]!)).toEqual(Uint8Array.of(1));
    expect(decryptor.pull(chunks[1]!)).toEqual(Uint8Array.of(2));
    expect(codeOf(() => decryptor.finish())).toBe(
      'TRUNCATED: File is incomplete: the final chunk is missing',
    );
  });

  it('refuses data after the final chunk', async () => {
    const key = await randomKey();
    const { header, chunks } = await encryptChunks(key, [Uint8Array.of(1)]);
    const decryptor = await fileDecryptor(key, header);
    decryptor.pull(chunks[0]!);
    expect(codeOf(() => decryptor.pull(chunks[0]!))).toBe(
      'DECRYPT_FAILED: Data found after the final chunk',
    );
  });

  it.each([
    [
      'a changed byte',
      (c: Uint8Array[]) => [Uint8Array.from(c[0]!, (b, i) => (i === 3 ? b ^ 1 : b))],
    ],
    ['reordered chunks', (c: Uint8Array[]) => [c[1]!, c[0]!]],
    ['a chunk shorter than its tag', () => [new Uint8Array(5)]],
  ])('refuses %s', async (_case, damage) => {
    const key = await randomKey();
    const { header, chunks } = await encryptChunks(key, [
      Uint8Array.of(1, 2, 3, 4),
      Uint8Array.of(5),
    ]);
    const decryptor = await fileDecryptor(key, header);
    expect(codeOf(() => damage(chunks).forEach((c) => decryptor.pull(c)))).toBe(
      'DECRYPT_FAILED: File chunk failed authentication',
    );
  });

  it('refuses a header of the wrong length', async () => {
    await expect(fileDecryptor(await randomKey(), new Uint8Array(23))).rejects.toMatchObject({
      code: 'DECRYPT_FAILED',
      message: 'File header is invalid',
    });
  });
});
