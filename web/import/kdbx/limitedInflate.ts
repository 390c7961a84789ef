import { Gunzip } from 'fflate';
import { ImportError } from '../readerKit/importError';

/** The most a database's XML may unpack to. */
export const maxKdbxXml = 256 * 1024 * 1024;

const pieceBytes = 16_384;

export const tooLarge = () =>
  new ImportError('bad_file', 'The database would unpack to more than this device can hold');

/**
 * Inflates a gzip stream piece by piece, stopping with "bad_file" as soon as the output
 * passes `limit`: a payload built to unpack to more than the device holds is refused
 * before it is all unpacked.
 */
export function limitedInflate(stream: Uint8Array, limit: number): Uint8Array {
  const pieces: Uint8Array[] = [];
  let total = 0;
  const gunzip = new Gunzip((chunk) => {
    total += chunk.length;
    if (total > limit) throw tooLarge();
    pieces.push(chunk);
  });
  for (let offset = 0; offset < stream.length; offset += pieceBytes) {
    const end = Math.min(offset + pieceBytes, stream.length);
    gunzip.push(stream.subarray(offset, end), end === stream.length);
  }
  if (stream.length === 0) gunzip.push(stream, true);
  if (pieces.length === 1) return pieces[0]!;
  const whole = new Uint8Array(total);
  let at = 0;
  for (const piece of pieces) {
    whole.set(piece, at);
    at += piece.length;
  }
  return whole;
}
