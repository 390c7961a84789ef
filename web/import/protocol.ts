import type { ItemValueV2 } from '../core/items';

/** Why the worker could not read an export; only this code crosses to the screen. */
export const importErrorCodes = [
  'unknown_format',
  'bad_file',
  'needs_password',
  'wrong_password',
  'unsupported',
  'account_restricted',
  'no_key',
] as const;
export type ImportErrorCode = (typeof importErrorCodes)[number];

/** The codes the screen can meet: the worker's, plus its own time-out. */
export type ImportAnswerCode = ImportErrorCode | 'timeout';

/** One file of a pass folder, by its path inside the chosen folder. */
export interface PassFile {
  path: string;
  bytes: Uint8Array;
}

/** What the screen asks the worker to read. */
export interface ImportRequest {
  /** Forces a format ("pass" for a pass folder); absent, the worker detects it. */
  format?: string;
  name?: string;
  bytes?: Uint8Array;
  /**
   * The chosen export itself, in place of `bytes`: a message carries a Blob by reference, so
   * the page never copies the file, and the worker reads it.
   */
  file?: Blob;
  files?: PassFile[];
  password?: string;
  keyFile?: Uint8Array;
  privateKey?: string;
  passphrase?: string;
}

export interface ImportedEntry {
  /** Folder names, outermost first, no empty names. */
  path: string[];
  value: ItemValueV2;
}

export type SkipReason = 'deleted' | 'unsupported_type' | 'no_key' | 'unreadable' | 'too_large';
export type WarningReason = 'attachment_not_imported';

export interface ImportNote<Reason extends string = string> {
  title: string;
  reason: Reason;
}

export interface ImportResult {
  /** "csv:<flavour>", "bitwarden", "1pux", "kdbx" or "pass". */
  format: string;
  items: ImportedEntry[];
  skipped: ImportNote<SkipReason>[];
  warnings: ImportNote<WarningReason>[];
}

export type ImportAnswer =
  { ok: true; result: ImportResult } | { ok: false; code: ImportAnswerCode };

/** Entries in file order, each at its place: an array, or the page's compact copy of them. */
export interface ImportedEntryList extends Iterable<ImportedEntry> {
  readonly length: number;
  at(index: number): ImportedEntry | undefined;
}

/** A read export as the page holds it: the worker's result, its entries kept compact. */
export interface ReadExport extends Omit<ImportResult, 'items'> {
  items: ImportedEntryList;
}

/** The worker's answer as the page takes it. */
export type ReadAnswer = { ok: true; result: ReadExport } | { ok: false; code: ImportAnswerCode };

export function isImportErrorCode(code: unknown): code is ImportErrorCode {
  return importErrorCodes.includes(code as ImportErrorCode);
}
