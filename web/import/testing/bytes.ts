import { Deflate, deflateSync } from 'fflate';

/** The parts one after another in one array. */
export function concat(parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

const mebibyte = 1024 * 1024;

/**
 * Raw deflate of `totalBytes` zeros: up to a mebibyte directly, beyond that whole mebibytes,
 * one sync-flushed block repeated (each block only refers back into itself).
 */
export function deflatedZeros(totalBytes: number): Uint8Array {
  if (totalBytes <= mebibyte) return deflateSync(new Uint8Array(totalBytes), { level: 1 });
  if (totalBytes % mebibyte !== 0) throw new Error('whole mebibytes only');
  const parts: Uint8Array[] = [];
  const deflate = new Deflate({ level: 1 }, (chunk) => parts.push(chunk));
  deflate.push(new Uint8Array(mebibyte));
  deflate.flush(true);
  const block = concat(parts);
  const finalEmptyBlock = Uint8Array.of(0x03, 0x00);
  return concat([...Array<Uint8Array>(totalBytes / mebibyte).fill(block), finalEmptyBlock]);
}
