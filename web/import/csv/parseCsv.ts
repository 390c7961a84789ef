import { ImportError } from '../readerKit/importError';

/** Runs up to the next separator or line end; quotes inside them are ordinary characters. */
const plainRun = /[^,\r\n]*/y;

/**
 * Splits CSV text into records of fields. A double quote opens a quoted field only as a
 * field's first character; CR LF, LF and CR all end a record; blank lines are dropped.
 */
export function parseCsv(text: string): string[][] {
  const records: string[][] = [];
  let record: string[] = [];
  let field = '';
  let open = false;
  let index = text.charCodeAt(0) === 0xfeff ? 1 : 0;

  const endRecord = () => {
    record.push(field);
    if (record.length > 1 || field !== '') records.push(record);
    record = [];
    field = '';
    open = false;
  };

  while (index < text.length) {
    if (text[index] === '"') {
      // Only reached at a field's start: runs below stop at separators and line ends.
      index += 1;
      for (;;) {
        const quote = text.indexOf('"', index);
        if (quote < 0) throw new ImportError('bad_file', 'A quoted field is never closed');
        field += text.slice(index, quote);
        index = quote + 1;
        if (text[index] !== '"') break;
        field += '"';
        index += 1;
      }
    }
    plainRun.lastIndex = index;
    const run = plainRun.exec(text)?.[0] ?? '';
    field += run;
    index += run.length;
    open = true;
    if (index >= text.length) break;
    if (text[index] === ',') {
      record.push(field);
      field = '';
      index += 1;
      if (index >= text.length) break;
    } else {
      index += text[index] === '\r' && text[index + 1] === '\n' ? 2 : 1;
      endRecord();
    }
  }
  if (open) endRecord();
  return records;
}
