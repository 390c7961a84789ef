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

/** The request with a posted file read into its bytes. */
async function withBytes({ file, ...request }: ImportRequest): Promise<ImportRequest> {
  return file ? { ...request, bytes: new Uint8Array(await file.arrayBuffer()) } : request;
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
