import { importKdbx } from '../kdbx/importKdbx';
import { importOnePux } from '../onepux/importOnePux';
import { importPass } from '../pass/importPass';
import type { ImportRequest, ImportResult } from '../protocol';
import { importBitwarden } from '../bitwarden/importBitwarden';
import { importCsv } from '../csv/importCsv';
import type { ImportEnv } from '../readerKit/importEnv';
import type { SniffedFormat } from './sniffFormat';
import { decodeText } from '../readerKit/text';

export type FormatReader = (request: ImportRequest, env: ImportEnv) => Promise<ImportResult>;

const bytesOf = (request: ImportRequest) => request.bytes ?? new Uint8Array();

/** The files a pass reader gets: the folder's, else the one chosen file. */
export const passFilesOf = (request: ImportRequest) =>
  request.files ?? [{ path: request.name ?? '', bytes: bytesOf(request) }];

/** One reader per format the worker knows. */
export const readers: Record<SniffedFormat, FormatReader> = {
  csv: async (request) => importCsv(decodeText(bytesOf(request))),
  'bitwarden-json': (request, env) =>
    importBitwarden(decodeText(bytesOf(request)), { password: request.password }, env),
  '1pux': async (request) => importOnePux(bytesOf(request)),
  kdbx: (request, env) =>
    importKdbx(
      bytesOf(request),
      { password: request.password, keyFile: request.keyFile },
      { argon2: env.argon2 },
    ),
  pass: (request) =>
    importPass(passFilesOf(request), {
      privateKey: request.privateKey,
      passphrase: request.passphrase,
    }),
};
