import type { ImportedEntry, ImportNote, WarningReason } from '../protocol';
import { makeImportItem, type ImportOldPassword } from '../readerKit/makeImportItem';
import { kdbxTotp } from './kdbxTotp';
import { kdbxweb } from './kdbxweb';

/** The part of a KeePass entry an import reads. */
export interface KdbxEntryFields {
  fields: ReadonlyMap<string, unknown>;
  history: readonly KdbxEntryFields[];
  times: { lastModTime?: Date };
}

export const kdbxStandardFields = ['Title', 'UserName', 'Password', 'URL', 'Notes'];
export const kdbxTotpFields = [
  'otp',
  'TOTP Seed',
  'TOTP Settings',
  'TimeOtp-Secret-Base32',
  'TimeOtp-Secret',
  'TimeOtp-Secret-Hex',
  'TimeOtp-Secret-Base64',
  'TimeOtp-Length',
  'TimeOtp-Period',
  'TimeOtp-Algorithm',
];

const extraUrlField = /^(?:KP2A_URL(?:_\d+)?|URL_\d+)$/i;

function fieldText(value: unknown): string {
  if (value instanceof kdbxweb.ProtectedValue) return value.getText();
  return typeof value === 'string' ? value : '';
}

const reader = (entry: KdbxEntryFields) => (name: string) =>
  fieldText(entry.fields.get(name)).trim();

function history(entry: KdbxEntryFields): ImportOldPassword[] {
  const seen = new Set<string>();
  const list: ImportOldPassword[] = [];
  for (const old of [...entry.history].reverse()) {
    const password = fieldText(old.fields.get('Password'));
    if (password === '' || seen.has(password)) continue;
    seen.add(password);
    const changed = old.times.lastModTime;
    const changedAt =
      changed instanceof Date && !Number.isNaN(changed.getTime()) ? changed.toISOString() : '';
    list.push({ password, changedAt });
  }
  return list;
}

/** One KeePass entry as an imported item; an entry with files adds a warning. */
export function kdbxEntry(
  entry: KdbxEntryFields,
  path: string[],
  warnings: ImportNote<WarningReason>[],
  hasFiles: boolean,
): ImportedEntry {
  const field = reader(entry);
  const title = field('Title');
  const names = [...entry.fields.keys()];
  const skip = new Set([...kdbxStandardFields, ...kdbxTotpFields]);
  const custom = names
    .filter((name) => !skip.has(name))
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))
    .map((name) => {
      const value = entry.fields.get(name);
      return {
        name,
        value: fieldText(value),
        hidden: value instanceof kdbxweb.ProtectedValue,
      };
    });
  if (hasFiles) warnings.push({ title, reason: 'attachment_not_imported' });
  return makeImportItem({
    title,
    path,
    username: fieldText(entry.fields.get('UserName')),
    password: fieldText(entry.fields.get('Password')),
    notes: fieldText(entry.fields.get('Notes')),
    uris: [field('URL'), ...names.filter((name) => extraUrlField.test(name)).map(field)],
    totp: kdbxTotp(field, title),
    custom,
    history: history(entry),
  });
}
