import type { ImportNote, ImportResult, SkipReason, WarningReason } from '../protocol';
import { ImportError } from '../readerKit/importError';
import {
  makeImportItem,
  type ImportCustomField,
  type ImportItemInput,
} from '../readerKit/makeImportItem';
import { asText, decodeText, parseDate } from '../readerKit/text';
import { extractMember } from './extractMember';

/** The most that export.data may hold, declared or inflated. */
export const max1puxBytes = 256 * 1024 * 1024;

type Loose = Partial<Record<string, unknown>>;

const isRecord = (value: unknown): value is Loose =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const records = (value: unknown): Loose[] => (Array.isArray(value) ? value.filter(isRecord) : []);
const record = (value: unknown): Loose => (isRecord(value) ? value : {});

/** A field's value as text, with what the item should do with it. */
interface FieldText {
  text: string;
  hidden: boolean;
  totp: boolean;
}

const cardFields: Record<string, string> = {
  cardholder: 'holder',
  ccnum: 'number',
  expiry: 'expiry',
  cvv: 'cvv',
  pin: 'pin',
};

const plainKinds = new Set([
  'string',
  'url',
  'phone',
  'creditCardNumber',
  'creditCardType',
  'menu',
  'gender',
]);

/** 202507 → "07/25". */
function monthYear(value: unknown): string {
  const digits = asText(value).trim();
  if (!/^\d{5,6}$/.test(digits)) return '';
  return `${digits.slice(-2)}/${digits.slice(-4, -2)}`;
}

function address(value: unknown): string {
  const parts = record(value);
  return ['street', 'city', 'state', 'zip', 'country']
    .map((key) => asText(parts[key]).trim())
    .filter((part) => part !== '')
    .join(', ');
}

function fieldText(value: unknown): FieldText {
  const plain = (text: string): FieldText => ({ text, hidden: false, totp: false });
  const kinds = record(value);
  const [kind] = Object.keys(kinds);
  if (kind === undefined) return plain('');
  const inner = kinds[kind];
  switch (kind) {
    case 'concealed':
      return { text: asText(inner), hidden: true, totp: false };
    case 'totp':
      return { text: asText(inner), hidden: false, totp: true };
    case 'email':
      return plain(asText(record(inner).email_address));
    case 'monthYear':
      return plain(monthYear(inner));
    case 'date':
      return plain(parseDate(inner).slice(0, 10));
    case 'address':
      return plain(address(inner));
    case 'sshKey':
      return { text: asText(record(inner).privateKey), hidden: true, totp: false };
    default:
      if (plainKinds.has(kind)) return plain(asText(inner));
      return plain(typeof inner === 'string' ? inner : '');
  }
}

const holdsFile = (field: Loose) => isRecord(field.value) && 'file' in field.value;

interface SectionValues {
  totp: string;
  card: Record<string, string>;
  custom: ImportCustomField[];
}

function sectionValues(details: Loose, isCard: boolean): SectionValues {
  const values: SectionValues = { totp: '', card: {}, custom: [] };
  for (const section of records(details.sections)) {
    for (const field of records(section.fields)) {
      const { text, hidden, totp } = fieldText(field.value);
      if (text === '') continue;
      const id = asText(field.id);
      if (totp && values.totp === '') {
        values.totp = text;
      } else if (isCard && Object.hasOwn(cardFields, id) && !(cardFields[id]! in values.card)) {
        values.card[cardFields[id]!] = text;
      } else {
        values.custom.push({ name: asText(field.title).trim() || id, value: text, hidden });
      }
    }
  }
  return values;
}

function hasAttachment(details: Loose): boolean {
  if (details.documentAttributes !== undefined && details.documentAttributes !== null) return true;
  return records(details.sections).some((section) => records(section.fields).some(holdsFile));
}

function loginParts(item: Loose, details: Loose): ImportItemInput {
  const loginFields = records(details.loginFields);
  const designated = (designation: string) =>
    loginFields.find((field) => field.designation === designation)?.value;
  const custom = loginFields
    .filter((field) => !field.designation && field.fieldType !== 'C' && asText(field.value) !== '')
    .map((field) => ({
      name: asText(field.name).trim() || asText(field.id),
      value: asText(field.value),
      hidden: field.fieldType === 'P',
    }));
  const overview = record(item.overview);
  const urls = records(overview.urls).map((entry) => asText(entry.url));
  return {
    type: 'login',
    username: designated('username'),
    password: designated('password') ?? details.password ?? '',
    uris: urls.length > 0 ? urls : overview.url ? [asText(overview.url)] : [],
    custom,
    history: records(details.passwordHistory).map((entry) => ({
      password: entry.value,
      changedAt: parseDate(entry.time),
    })),
  };
}

function itemInput(item: Loose, path: string[]): ImportItemInput {
  const details = record(item.details);
  const overview = record(item.overview);
  const category = asText(item.categoryUuid);
  const isCard = category === '002';
  const sections = sectionValues(details, isCard);
  const common = {
    title: overview.title,
    path,
    notes: details.notesPlain,
    favourite: typeof item.favIndex === 'number' && item.favIndex > 0,
    totp: sections.totp,
  };
  if (category === '001' || category === '005') {
    const login = loginParts(item, details);
    return { ...common, ...login, custom: [...(login.custom ?? []), ...sections.custom] };
  }
  const type = isCard ? 'card' : category === '004' ? 'identity' : 'note';
  return { ...common, type, fields: isCard ? sections.card : {}, custom: sections.custom };
}

function parseExport(bytes: Uint8Array, maxBytes: number): Loose {
  const member = extractMember(bytes, 'export.data', maxBytes);
  if (member === undefined) throw new ImportError('bad_file', 'No export.data in the .1pux file');
  try {
    return record(JSON.parse(decodeText(member)));
  } catch {
    throw new ImportError('bad_file', 'export.data is not JSON');
  }
}

/** Reads a 1Password ".1pux" export: a zip holding one JSON document of accounts and vaults. */
export function importOnePux(
  bytes: Uint8Array,
  { maxBytes = max1puxBytes }: { maxBytes?: number } = {},
): ImportResult {
  const data = parseExport(bytes, maxBytes);
  const vaults = records(data.accounts).flatMap((account) => records(account.vaults));
  const result: ImportResult = { format: '1pux', items: [], skipped: [], warnings: [] };
  const note = <Reason extends string>(item: Loose, reason: Reason): ImportNote<Reason> => ({
    title: asText(record(item.overview).title),
    reason,
  });
  for (const vault of vaults) {
    const path = vaults.length > 1 ? [asText(record(vault.attrs).name).trim() || 'Vault'] : [];
    for (const item of records(vault.items)) {
      if (item.state === 'trashed') {
        result.skipped.push(note<SkipReason>(item, 'deleted'));
        continue;
      }
      if (hasAttachment(record(item.details))) {
        result.warnings.push(note<WarningReason>(item, 'attachment_not_imported'));
      }
      result.items.push(makeImportItem(itemInput(item, path)));
    }
  }
  return result;
}
