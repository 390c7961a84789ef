import { ImportError } from '../readerKit/importError';
import { parseCsv } from './parseCsv';

/** One data row: a cell by its column's lower-cased name, empty when missing. */
export type CsvRow = (column: string) => string;

export interface CsvTable {
  columns: Set<string>;
  rows: CsvRow[];
}

/** The CSV's header and its rows by column name; when two columns share a name, the later wins. */
export function readCsv(text: string): CsvTable {
  const [header, ...records] = parseCsv(text);
  if (!header) throw new ImportError('bad_file', 'The file is empty');
  const names = header.map((name) => name.trim().toLowerCase());
  // A column's name to its place; the later of two columns of one name wins.
  const places = new Map(names.map((name, place) => [name, place]));
  const rows = records.map((record): CsvRow => {
    return (column) => {
      const place = places.get(column);
      return place === undefined ? '' : (record[place] ?? '');
    };
  });
  return { columns: new Set(names), rows };
}
