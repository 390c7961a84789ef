import { Gunzip } from 'fflate';
import { ImportError } from '../readerKit/importError';
import { kdbxweb } from './kdbxweb';

/** The most a database's XML may unpack to. */
export const maxKdbxXml = 256 * 1024 * 1024;

const pieceBytes = 16_384;

const tooLarge = () =>
  new ImportError('bad_file', 'The database would unpack to more than this device can hold');

/** Bytes a gzip stream inflates to, counted piece by piece and never kept; stops past `limit`. */
export function gunzippedSizeExceeds(stream: Uint8Array, limit: number): boolean {
  let total = 0;
  const gunzip = new Gunzip((chunk) => {
    total += chunk.length;
  });
  for (let offset = 0; offset < stream.length && total <= limit; offset += pieceBytes) {
    const end = Math.min(offset + pieceBytes, stream.length);
    gunzip.push(stream.subarray(offset, end), end === stream.length);
  }
  return total > limit;
}

interface PayloadHeader {
  versionMajor: number;
  compression?: number;
  streamStartBytes?: ArrayBuffer;
}

function startsWith(data: Uint8Array, prefix: Uint8Array): boolean {
  return data.length >= prefix.length && prefix.every((byte, index) => data[index] === byte);
}

/** The compressed stream inside a decrypted payload, when it can be reached. */
async function compressedStream(
  header: PayloadHeader,
  payload: Uint8Array,
): Promise<Uint8Array | undefined> {
  if (header.versionMajor >= 4) return payload;
  if (!header.streamStartBytes) return undefined;
  const start = new Uint8Array(header.streamStartBytes);
  if (!startsWith(payload, start)) return undefined;
  const blocks = payload.slice(start.length);
  return new Uint8Array(await kdbxweb.HashedBlockTransform.decrypt(blocks.buffer));
}

/**
 * Checks a decrypted payload before the reader unpacks it: a gzip payload is inflated only
 * to count its size, and one that would pass `limit` is refused. When the stream cannot be
 * reached or does not inflate, the payload goes on unchanged for the reader to judge.
 */
export async function limitedInflate(
  header: PayloadHeader,
  payload: ArrayBuffer,
  limit: number,
): Promise<void> {
  const bytes = new Uint8Array(payload);
  if (header.compression !== kdbxweb.Consts.CompressionAlgorithm.GZip) {
    if (bytes.length > limit) throw tooLarge();
    return;
  }
  let exceeds: boolean;
  try {
    const stream = await compressedStream(header, bytes);
    if (stream === undefined) return;
    exceeds = gunzippedSizeExceeds(stream, limit);
  } catch {
    return;
  }
  if (exceeds) throw tooLarge();
}
