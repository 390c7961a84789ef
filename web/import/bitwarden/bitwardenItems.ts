import type { ImportResult } from '../protocol';
import {
  makeImportItem,
  type ImportCustomField,
  type ImportItemInput,
} from '../readerKit/makeImportItem';
import { asText, splitPath } from '../readerKit/text';

type Loose = Partial<Record<string, unknown>>;

const isRecord = (value: unknown): value is Loose =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const records = (value: unknown): Loose[] => (Array.isArray(value) ? value.filter(isRecord) : []);
const recordOf = (value: unknown): Loose => (isRecord(value) ? value : {});

/** Bitwarden's URI match numbers as this system's match kinds. */
export const bitwardenMatch = ['domain', 'host', 'startsWith', 'exact', 'regex', 'never'] as const;

const matchOf = (value: unknown) =>
  typeof value === 'number' && Number.isInteger(value)
    ? (bitwardenMatch[value] ?? 'domain')
    : 'domain';

/** Folder or collection id → its path. */
function pathsById(list: unknown): Map<unknown, string[]> {
  return new Map(records(list).map((entry) => [entry.id, splitPath(entry.name, '/')]));
}

const joinSet = (values: unknown[], separator: string) =>
  values
    .map(asText)
    .filter((value) => value !== '')
    .join(separator);

/** Custom fields for the set ones of these labelled values. */
const labelled = (pairs: [string, unknown][]): ImportCustomField[] =>
  pairs.filter(([, value]) => asText(value) !== '').map(([name, value]) => ({ name, value }));

function cardExpiry(card: Loose): string {
  const month = asText(card.expMonth).trim();
  const year = asText(card.expYear).trim();
  if (month === '' && year === '') return '';
  return `${month.padStart(2, '0')}/${year.slice(-2)}`;
}

function identityDocument(identity: Loose): { document: string; number: unknown } {
  if (asText(identity.passportNumber) !== '') {
    return { document: 'Passport', number: identity.passportNumber };
  }
  if (asText(identity.licenseNumber) !== '') {
    return { document: "Driver's licence", number: identity.licenseNumber };
  }
  if (asText(identity.ssn) !== '') return { document: 'ID number', number: identity.ssn };
  return { document: '', number: '' };
}

/** The type-specific part of an item; null for a type this system does not have. */
function typed(item: Loose, own: ImportCustomField[]): ImportItemInput | null {
  switch (item.type) {
    case 1: {
      const login = recordOf(item.login);
      return {
        username: login.username,
        password: login.password,
        totp: login.totp,
        uris: records(login.uris).map((entry) => ({ uri: entry.uri, match: matchOf(entry.match) })),
        history: records(item.passwordHistory).map((entry) => ({
          password: entry.password,
          changedAt: entry.lastUsedDate,
        })),
        custom: own,
      };
    }
    case 2:
      return { type: 'note', custom: own };
    case 3: {
      const card = recordOf(item.card);
      return {
        type: 'card',
        fields: {
          holder: card.cardholderName,
          number: card.number,
          expiry: cardExpiry(card),
          cvv: card.code,
        },
        custom: [...labelled([['Brand', card.brand]]), ...own],
      };
    }
    case 4: {
      const identity = recordOf(item.identity);
      const address = joinSet(
        ['address1', 'address2', 'address3', 'city', 'state', 'postalCode', 'country'].map(
          (key) => identity[key],
        ),
        ', ',
      );
      return {
        type: 'identity',
        fields: {
          person: joinSet(
            [identity.title, identity.firstName, identity.middleName, identity.lastName],
            ' ',
          ),
          ...identityDocument(identity),
        },
        custom: [
          ...labelled([
            ['Email', identity.email],
            ['Phone', identity.phone],
            ['Address', address],
            ['Company', identity.company],
            ['Username', identity.username],
          ]),
          ...own,
        ],
      };
    }
    case 5: {
      const key = recordOf(item.sshKey);
      return {
        type: 'note',
        custom: [
          { name: 'Private key', value: key.privateKey, hidden: true },
          { name: 'Public key', value: key.publicKey },
          { name: 'Fingerprint', value: key.keyFingerprint },
          ...own,
        ],
      };
    }
    default:
      return null;
  }
}

/** The entries of a (decrypted) Bitwarden JSON export. */
export function bitwardenItems(exported: unknown): ImportResult {
  const root = recordOf(exported);
  const folders = pathsById(root.folders);
  const collections = pathsById(root.collections);
  const result: ImportResult = { format: 'bitwarden', items: [], skipped: [], warnings: [] };
  for (const item of records(root.items)) {
    const title = asText(item.name);
    if (item.deletedDate !== undefined && item.deletedDate !== null) {
      result.skipped.push({ title, reason: 'deleted' });
      continue;
    }
    const firstCollection = Array.isArray(item.collectionIds) ? item.collectionIds[0] : undefined;
    const own = records(item.fields)
      .filter((field) => field.type !== 3)
      .map((field) => ({ name: field.name, value: field.value ?? '', hidden: field.type === 1 }));
    const specific = typed(item, own);
    if (!specific) {
      result.skipped.push({ title, reason: 'unsupported_type' });
      continue;
    }
    result.items.push(
      makeImportItem({
        title: item.name,
        path: folders.get(item.folderId) ?? collections.get(firstCollection) ?? [],
        notes: item.notes,
        favourite: item.favorite === true,
        ...specific,
      }),
    );
  }
  return result;
}
