import {
  historyLimit,
  itemVersion,
  matchModes,
  type Attachment,
  type CustomField,
  type FileVersion,
  type ItemBase,
  type ItemValue,
  type MatchMode,
  type OldPassword,
  type Passkey,
  type UriEntry,
} from './itemValue';

type Loose = Partial<Record<string, unknown>>;

function isRecord(value: unknown): value is Loose {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const text = (value: unknown, fallback = ''): string =>
  typeof value === 'string' ? value : fallback;

/** The entries of a stored list that are objects passing `keep`, each rebuilt by `build`. */
function entries<T>(
  list: unknown,
  keep: (entry: Loose) => boolean,
  build: (entry: Loose) => T,
): T[] {
  return Array.isArray(list)
    ? list.filter((entry): entry is Loose => isRecord(entry) && keep(entry)).map(build)
    : [];
}

const hasText = (key: string) => (entry: Loose) => typeof entry[key] === 'string';

function attachment(entry: Loose): Attachment {
  return {
    fileId: entry.fileId as string,
    name: text(entry.name, 'file'),
    type: text(entry.type, 'application/octet-stream'),
    size: typeof entry.size === 'number' && Number.isFinite(entry.size) ? entry.size : 0,
  };
}

function uris(list: unknown): UriEntry[] {
  return entries(
    list,
    (entry) => typeof entry.uri === 'string' && entry.uri.trim() !== '',
    (entry) => ({
      uri: (entry.uri as string).trim(),
      match: matchModes.includes(entry.match as MatchMode) ? (entry.match as MatchMode) : 'domain',
    }),
  );
}

function base(stored: Loose): ItemBase {
  const fields = isRecord(stored.fields)
    ? Object.fromEntries(
        Object.entries(stored.fields).filter(
          (member): member is [string, string] => typeof member[1] === 'string',
        ),
      )
    : {};
  const versions = entries<FileVersion>(stored.versions, hasText('fileId'), (entry) => ({
    ...attachment(entry),
    savedAt: text(entry.savedAt),
  }));
  return {
    type: typeof stored.type === 'string' && stored.type !== '' ? stored.type : 'note',
    title: text(stored.title).trim(),
    fields,
    attachments: entries(stored.attachments, hasText('fileId'), attachment),
    ...(versions.length > 0 ? { versions } : {}),
  };
}

/**
 * Repairs any stored, imported or edited value into a well-formed one; never fails.
 * Schema version 2 gives the full value, a later version the read-only newer value,
 * anything else a version-1 value.
 */
export function normaliseItem(stored: unknown): ItemValue {
  const value = isRecord(stored) ? stored : {};
  const { v } = value;
  if (typeof v === 'number' && Number.isInteger(v) && v > itemVersion) {
    return { v, ...base(value), uris: uris(value.uris), newer: true };
  }
  if (v !== itemVersion) return base(value);
  const totp =
    typeof value.totp === 'string' && value.totp.trim() !== '' ? value.totp.trim() : undefined;
  return {
    v: itemVersion,
    ...base(value),
    favourite: value.favourite === true,
    uris: uris(value.uris),
    custom: entries<CustomField>(value.custom, hasText('name'), (entry) => ({
      name: entry.name as string,
      value: text(entry.value),
      hidden: entry.hidden === true,
    })),
    history: entries<OldPassword>(value.history, hasText('password'), (entry) => ({
      password: entry.password as string,
      changedAt: text(entry.changedAt),
    })).slice(0, historyLimit),
    passkeys: entries<Passkey>(
      value.passkeys,
      (entry) =>
        ['credentialId', 'rpId', 'privateKey'].every((key) => typeof entry[key] === 'string'),
      (entry) => ({
        credentialId: entry.credentialId as string,
        rpId: entry.rpId as string,
        userHandle: text(entry.userHandle),
        userName: text(entry.userName),
        privateKey: entry.privateKey as string,
        signCount:
          Number.isSafeInteger(entry.signCount) && (entry.signCount as number) >= 0
            ? (entry.signCount as number)
            : 0,
        createdAt: text(entry.createdAt),
      }),
    ),
    updatedAt: text(value.updatedAt),
    ...(totp === undefined ? {} : { totp }),
  };
}
