import {
  historyLimit,
  itemVersion,
  matchModes,
  type ItemValueV2,
  type MatchMode,
} from '../../core/items';
import type { ImportedEntry } from '../protocol';
import { asText, unixLines } from './text';

export interface ImportUri {
  uri: unknown;
  match?: string;
}

export interface ImportCustomField {
  name: unknown;
  value: unknown;
  hidden?: unknown;
}

export interface ImportOldPassword {
  password: unknown;
  changedAt: unknown;
}

/** What a reader knows about one entry; every member is optional. */
export interface ImportItemInput {
  type?: string;
  title?: unknown;
  path?: unknown[];
  username?: unknown;
  password?: unknown;
  notes?: unknown;
  uris?: (string | ImportUri)[];
  totp?: unknown;
  custom?: ImportCustomField[];
  history?: ImportOldPassword[];
  favourite?: boolean;
  fields?: Record<string, unknown>;
}

function fieldsOf(input: ImportItemInput, type: string): Record<string, string> {
  const username = type === 'login' ? unixLines(asText(input.username)) : '';
  const password = type === 'login' ? asText(input.password) : '';
  const notes = unixLines(asText(input.notes));
  const kept = notes.trim() !== '' ? notes.trimEnd() : '';
  if (input.fields === undefined) {
    // Only names of our own: written straight in.
    const fields: Record<string, string> = {};
    if (username !== '') fields.username = username;
    if (password !== '') fields.password = password;
    if (kept !== '') fields.notes = kept;
    return fields;
  }
  // A map, so that no field name can reach an object's prototype.
  const fields = new Map<string, string>();
  for (const [name, value] of Object.entries(input.fields)) {
    const converted = unixLines(asText(value));
    if (converted !== '') fields.set(name, converted);
  }
  if (username !== '') fields.set('username', username);
  if (password !== '') fields.set('password', password);
  if (kept !== '') fields.set('notes', kept);
  return Object.fromEntries(fields);
}

function urisOf(list: (string | ImportUri)[]): { uri: string; match: MatchMode }[] {
  const result: { uri: string; match: MatchMode }[] = [];
  for (const entry of list) {
    const uri = asText(typeof entry === 'string' ? entry : entry.uri).trim();
    // Lists are short: a look through the kept ones finds a repeat.
    if (uri === '' || result.some((kept) => kept.uri === uri)) continue;
    const match = typeof entry === 'string' ? undefined : entry.match;
    result.push({
      uri,
      match: matchModes.includes(match as MatchMode) ? (match as MatchMode) : 'domain',
    });
  }
  return result;
}

/**
 * One imported entry, its value complete and well-formed like any saved item: built once, in
 * the form (and the member order) the item normaliser gives.
 */
export function makeImportItem(input: ImportItemInput): ImportedEntry {
  const type = input.type ?? 'login';
  const password = asText(input.password);
  const totp = asText(input.totp).trim();
  const value: ItemValueV2 = {
    v: itemVersion,
    type: type !== '' ? type : 'note',
    title: asText(input.title).trim() || 'Untitled',
    fields: fieldsOf(input, type),
    attachments: [],
    favourite: input.favourite === true,
    uris: urisOf(input.uris ?? []),
    custom: (input.custom ?? [])
      .map((field) => ({
        name: asText(field.name).trim(),
        value: unixLines(asText(field.value)),
        hidden: field.hidden === true,
      }))
      .filter((field) => field.name !== '' && field.value !== ''),
    history: (input.history ?? [])
      .map((entry) => ({ password: asText(entry.password), changedAt: asText(entry.changedAt) }))
      .filter((entry) => entry.password !== '' && entry.password !== password)
      .slice(0, historyLimit),
    passkeys: [],
    updatedAt: '',
    ...(totp === '' ? {} : { totp }),
  };
  const path = input.path?.length
    ? input.path.map((name) => asText(name).trim()).filter((name) => name !== '')
    : [];
  return { path, value };
}
