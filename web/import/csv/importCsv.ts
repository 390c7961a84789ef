import type { ImportResult } from '../protocol';
import { ImportError } from '../readerKit/importError';
import { csvFlavour } from './csvFlavours';
import { csvMappers } from './csvMappers';
import { readCsv } from './readCsv';

/** Reads a password manager's or browser's CSV export, whichever of the known kinds it is. */
export function importCsv(text: string): ImportResult {
  const { columns, rows } = readCsv(text);
  const flavour = csvFlavour(columns);
  if (!flavour) {
    throw new ImportError('unknown_format', 'The CSV has no URL, username or password column');
  }
  const result: ImportResult = { format: `csv:${flavour}`, items: [], skipped: [], warnings: [] };
  for (const row of rows) {
    const mapped = csvMappers[flavour](row);
    if ('skip' in mapped) result.skipped.push(mapped.skip);
    else result.items.push(mapped);
  }
  return result;
}
