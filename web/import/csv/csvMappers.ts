import type { ImportedEntry, ImportNote, SkipReason } from '../protocol';
import { makeImportItem, type ImportCustomField } from '../readerKit/makeImportItem';
import { hostOrText, splitPath } from '../readerKit/text';
import {
  genericPasswordColumns,
  genericUriColumns,
  genericUsernameColumns,
  type CsvFlavour,
} from './csvFlavours';
import type { CsvRow } from './readCsv';

export type CsvMapped = ImportedEntry | { skip: ImportNote<SkipReason> };

const isSet = (cell: string) => /^(1|true|yes)$/i.test(cell.trim());

/** The first non-empty cell of these columns. */
const firstOf = (row: CsvRow, columns: readonly string[]) =>
  columns.map(row).find((cell) => cell !== '') ?? '';

/** "name: value" lines of Bitwarden's fields column. */
function bitwardenFields(text: string): ImportCustomField[] {
  return text.split(/\r\n|\r|\n/).flatMap((line) => {
    const match = /^([^:]+):\s?(.*)$/s.exec(line);
    return match ? [{ name: match[1], value: match[2] }] : [];
  });
}

export const csvMappers: Record<CsvFlavour, (row: CsvRow) => CsvMapped> = {
  chrome: (row) =>
    makeImportItem({
      title: row('name') || hostOrText(row('url')),
      username: row('username'),
      password: row('password'),
      uris: [row('url')],
      notes: firstOf(row, ['note', 'notes']),
    }),
  firefox: (row) =>
    makeImportItem({
      title: hostOrText(row('url')),
      username: row('username'),
      password: row('password'),
      uris: [row('url')],
      custom: row('httprealm') ? [{ name: 'HTTP realm', value: row('httprealm') }] : [],
    }),
  bitwarden: (row) => {
    const common = {
      title: row('name'),
      path: splitPath(row('folder'), '/'),
      notes: row('notes'),
      favourite: isSet(row('favorite')),
      custom: bitwardenFields(row('fields')),
    };
    if (row('type') === 'note') return makeImportItem({ ...common, type: 'note' });
    return makeImportItem({
      ...common,
      username: row('login_username'),
      password: row('login_password'),
      totp: row('login_totp'),
      uris: row('login_uri')
        .split(',')
        .map((uri) => uri.trim()),
    });
  },
  lastpass: (row) => {
    const common = {
      path: splitPath(row('grouping'), '\\'),
      notes: row('extra'),
      favourite: isSet(row('fav')),
    };
    if (row('url') === 'http://sn')
      return makeImportItem({ ...common, type: 'note', title: row('name') });
    return makeImportItem({
      ...common,
      title: row('name') || hostOrText(row('url')),
      username: row('username'),
      password: row('password'),
      totp: row('totp'),
      uris: [row('url')],
    });
  },
  '1password': (row) =>
    makeImportItem({
      title: row('title'),
      username: row('username'),
      password: row('password'),
      totp: row('otpauth'),
      uris: [row('url')],
      notes: row('notes'),
      favourite: isSet(row('favorite')),
    }),
  keepassxc: (row) => {
    const path = splitPath(row('group'), '/').slice(1);
    if (path[0] === 'Recycle Bin') return { skip: { title: row('title'), reason: 'deleted' } };
    return makeImportItem({
      title: row('title'),
      path,
      username: row('username'),
      password: row('password'),
      uris: [row('url')],
      notes: row('notes'),
      totp: row('totp'),
    });
  },
  generic: (row) => {
    const uri = firstOf(row, genericUriColumns);
    return makeImportItem({
      title: firstOf(row, ['title', 'name']) || hostOrText(uri),
      path: splitPath(firstOf(row, ['folder', 'group', 'grouping'])),
      username: firstOf(row, genericUsernameColumns),
      password: firstOf(row, genericPasswordColumns),
      uris: [uri],
      notes: firstOf(row, ['notes', 'note', 'extra', 'comments']),
      totp: firstOf(row, ['totp', 'otp', 'otpauth', 'login_totp']),
    });
  },
};
