import type { ImportAnswer, ImportRequest, ImportResult } from '../protocol';
import { wasmArgon2 } from '../readerKit/argon2';
import { ImportError } from '../readerKit/importError';
import type { ImportEnv } from '../readerKit/importEnv';
import { leaveOutOversized } from './leaveOutOversized';
import { readers } from './readers';
import { sniffFormat, type SniffedFormat } from './sniffFormat';

export const defaultImportEnv: ImportEnv = { argon2: wasmArgon2 };

function chooseFormat(request: ImportRequest): string | null {
  if (request.format) return request.format;
  if (request.files) return 'pass';
  return sniffFormat({ name: request.name ?? '', bytes: request.bytes ?? new Uint8Array() });
}

/**
 * Bytes of a posted file read at a time. A browser may hand a file's bytes to a worker through
 * the page's thread: read whole, a large file would keep the page busy all that while.
 */
export const fileChunkBytes = 4 << 20;

/** A posted file's bytes, read a chunk at a time; a file that changes meanwhile is damaged. */
async function readFile(file: Blob): Promise<Uint8Array> {
  const bytes = new Uint8Array(file.size);
  for (let start = 0; start < bytes.length; start += fileChunkBytes) {
    const chunk = await file.slice(start, start + fileChunkBytes).arrayBuffer();
    if (chunk.byteLength !== Math.min(fileChunkBytes, bytes.length - start)) {
      throw new ImportError('bad_file', 'The file changed while it was read');
    }
    bytes.set(new Uint8Array(chunk), start);
  }
  return bytes;
}

/** The request with a posted file read into its bytes. */
async function withBytes({ file, ...request }: ImportRequest): Promise<ImportRequest> {
  return file ? { ...request, bytes: await readFile(file) } : request;
}

/**
 * Reads an export with the reader its format (given, or detected) calls for; entries too
 * large for the service are left out as skipped.
 */
export async function runImport(
  posted: ImportRequest,
  env: ImportEnv = defaultImportEnv,
): Promise<ImportResult> {
  const request = await withBytes(posted);
  const format = chooseFormat(request);
  if (format === null || !Object.hasOwn(readers, format)) {
    throw new ImportError('unknown_format', 'No reader for this file');
  }
  return leaveOutOversized(await readers[format as SniffedFormat](request, env));
}

/** The worker's answer: the result, or only the code of whatever went wrong. */
export async function safeRunImport(
  request: ImportRequest,
  env: ImportEnv = defaultImportEnv,
): Promise<ImportAnswer> {
  try {
    return { ok: true, result: await runImport(request, env) };
  } catch (error) {
    return { ok: false, code: error instanceof ImportError ? error.code : 'bad_file' };
  }
}
