import { chunkSize } from './constants';
import { type Bytes } from './encoding';
import { cryptoError } from './errors';
import { sodium } from './sodium';

export { chunkSize };

export interface FileEncryptor {
  /** 24-byte stream header, stored before the first chunk */
  header: Bytes;
  /** Encrypts one chunk of at most `chunkSize` bytes; the last one closes the stream. */
  push(chunk: Bytes, last: boolean): Bytes;
}

export interface FileDecryptor {
  pull(encryptedChunk: Bytes): Bytes;
  /** Fails unless a chunk carried the final tag. */
  finish(): void;
}

export async function fileEncryptor(fileKey: Bytes): Promise<FileEncryptor> {
  const s = await sodium();
  const { state, header } = s.crypto_secretstream_xchacha20poly1305_init_push(fileKey);
  let finished = false;
  return {
    header,
    push(chunk, last) {
      if (finished) throw cryptoError('streamClosed');
      if (chunk.length > chunkSize) throw cryptoError('chunkTooBig');
      const tag = last
        ? s.crypto_secretstream_xchacha20poly1305_TAG_FINAL
        : s.crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
      const encrypted = s.crypto_secretstream_xchacha20poly1305_push(state, chunk, null, tag);
      finished = last;
      return encrypted;
    },
  };
}

export async function fileDecryptor(fileKey: Bytes, header: Bytes): Promise<FileDecryptor> {
  const s = await sodium();
  let state: ReturnType<typeof s.crypto_secretstream_xchacha20poly1305_init_pull>;
  try {
    state = s.crypto_secretstream_xchacha20poly1305_init_pull(header, fileKey);
  } catch {
    throw cryptoError('badFileHeader');
  }
  let finished = false;
  return {
    pull(encryptedChunk) {
      if (finished) throw cryptoError('dataAfterFinal');
      let result: { message: Bytes; tag: number } | false = false;
      try {
        result = s.crypto_secretstream_xchacha20poly1305_pull(state, encryptedChunk, null);
      } catch {
        // too short to be a chunk
      }
      if (!result) throw cryptoError('badFileChunk');
      finished = result.tag === s.crypto_secretstream_xchacha20poly1305_TAG_FINAL;
      return result.message;
    },
    finish() {
      if (!finished) throw cryptoError('truncated');
    },
  };
}
