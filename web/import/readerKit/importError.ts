import type { ImportErrorCode } from '../protocol';

/** A failure a reader foresaw; its message is detail for the worker only. */
export class ImportError extends Error {
  override readonly name = 'ImportError';

  constructor(
    readonly code: ImportErrorCode,
    message?: string,
  ) {
    super(message ?? code);
  }
}
