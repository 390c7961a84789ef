import {
  itemVersion,
  type ItemValue,
  type ItemValueV2,
  type NewerItemValue,
  type UriEntry,
} from './itemValue';
import { itemTemplate } from './itemTypes';
import { normaliseItem } from './normalise';

/** The single address of a version-1 sign-in, kept in its `url` field. */
function legacyUri(value: ItemValue): UriEntry[] {
  const url = value.type === 'login' ? value.fields.url?.trim() : undefined;
  return url ? [{ uri: url, match: 'domain' }] : [];
}

/** Brings a value to the current schema; current and newer values come back normalised and unchanged. */
export function upgradeItem(value: unknown, now: Date = new Date()): ItemValueV2 | NewerItemValue {
  const item = normaliseItem(value);
  if ('v' in item) return item;
  const fields = { ...item.fields };
  if (item.type === 'login') delete fields.url;
  return normaliseItem({
    ...item,
    v: itemVersion,
    fields,
    uris: legacyUri(item),
    updatedAt: now.toISOString(),
  }) as ItemValueV2;
}

/** What an editor works on. */
export function editableItem(value: unknown): ItemValueV2 | NewerItemValue {
  return upgradeItem(value);
}

export function itemUris(value: unknown): UriEntry[] {
  return urisOf(normaliseItem(value));
}

/** `itemUris` of a value that is normalised already. */
export function urisOf(item: ItemValue): UriEntry[] {
  return 'uris' in item ? item.uris : legacyUri(item);
}

/** A new, empty item of that type (a note for an unknown type). */
export function blankItem(type: string): ItemValueV2 {
  const template = itemTemplate(type);
  const fields = Object.fromEntries(template.fields.map((field) => [field.key, '']));
  return normaliseItem({
    v: itemVersion,
    type: template.type,
    title: '',
    fields,
    attachments: [],
  }) as ItemValueV2;
}
