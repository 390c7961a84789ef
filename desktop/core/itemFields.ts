// What of an item the quick window and the extension may see, copy or type.
import { folderPathName } from '../../web/core/folders';
import { isNewerItem, type ItemValue } from '../../web/core/items';
import { totpCode } from '../../web/core/otp';
import {
  SHARED_UNIT,
  isSharedFolder,
  type DecryptedFolder,
  type DecryptedItem,
} from '../../web/core/vault';
import type { ItemDetail, ItemField, ItemSummary } from '../messages';

const UNTITLED = '(untitled)';

interface Custom {
  name?: unknown;
  value?: unknown;
  hidden?: unknown;
}

const customOf = (value: ItemValue): Custom[] => {
  const custom = (value as { custom?: unknown }).custom;
  return Array.isArray(custom) ? (custom as Custom[]) : [];
};
const totpOf = (value: ItemValue): string => {
  const totp = (value as { totp?: unknown }).totp;
  return typeof totp === 'string' ? totp : '';
};
const urisOf = (value: ItemValue): string[] => {
  const uris = (value as { uris?: unknown }).uris;
  return Array.isArray(uris)
    ? uris.flatMap((entry: unknown) =>
        typeof (entry as { uri?: unknown })?.uri === 'string'
          ? [(entry as { uri: string }).uri]
          : [],
      )
    : [];
};
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const fieldText = (value: ItemValue, name: string): string =>
  Object.hasOwn(value.fields ?? {}, name) ? text(value.fields[name]) : '';

/** The fields that may be copied or typed, in order; a fill-only item shows no secret of its own. */
export function itemFields(value: ItemValue, { fillOnly }: { fillOnly: boolean }): ItemField[] {
  const fields: ItemField[] = [];
  if (fieldText(value, 'username') !== '') fields.push({ field: 'username', label: 'Username' });
  if (fieldText(value, 'password') !== '' && !fillOnly)
    fields.push({ field: 'password', label: 'Password', secret: true });
  if (totpOf(value) !== '') fields.push({ field: 'totp', label: 'One-time code' });
  customOf(value).forEach((custom, i) => {
    const hidden = custom.hidden === true;
    if (text(custom.value) === '' || (hidden && fillOnly)) return;
    const name = text(custom.name);
    fields.push({
      field: `custom:${i}`,
      label: name !== '' ? name : `Field ${i + 1}`,
      secret: hidden,
    });
  });
  return fields;
}

/** The value of one field at a time: the current code for "totp", custom fields by position. */
export function itemFieldValue(value: ItemValue, field: string, now: number): string {
  if (field === 'totp') return totpCode(totpOf(value), now).code;
  const custom = /^custom:(\d+)$/.exec(field);
  if (custom) return text(customOf(value)[Number(custom[1])]?.value);
  return fieldText(value, field);
}

/** Each listed folder's path, names joined with " › ". */
export function folderPaths(folders: readonly DecryptedFolder[]): Map<string, string> {
  const tree = folders.map((folder) => ({ ...folder, vaultId: folder.vaultId ?? SHARED_UNIT }));
  return new Map(folders.map((folder) => [folder.id, folderPathName(tree, folder.id)]));
}

export function itemSummary(item: DecryptedItem, paths: ReadonlyMap<string, string>): ItemSummary {
  const { value } = item;
  return {
    id: item.id,
    folderId: item.folderId,
    title: value.title || UNTITLED,
    username: fieldText(value, 'username'),
    uri: urisOf(value)[0] ?? fieldText(value, 'website'),
    folder: paths.get(item.folderId) ?? '',
    type: value.type,
  };
}

export function itemDetail(
  item: DecryptedItem,
  view: Parameters<typeof isSharedFolder>[0],
  folder: DecryptedFolder | undefined,
  fillOnly: boolean,
): ItemDetail {
  const { value } = item;
  const passkeys = (value as { passkeys?: unknown }).passkeys;
  return {
    id: item.id,
    title: value.title || UNTITLED,
    type: value.type,
    fillOnly,
    username: fieldText(value, 'username'),
    password: fillOnly ? null : fieldText(value, 'password'),
    uris: urisOf(value),
    totp: totpOf(value) !== '',
    notes: fieldText(value, 'notes'),
    fields: itemFields(value, { fillOnly }),
    passkeys: Array.isArray(passkeys)
      ? passkeys.map((passkey: { rpId?: unknown; userName?: unknown; createdAt?: unknown }) => ({
          rpId: text(passkey.rpId),
          userName: text(passkey.userName),
          createdAt: text(passkey.createdAt),
        }))
      : [],
    shared: isSharedFolder(view, item.folderId),
    folderId: item.folderId,
    canEdit: folder?.access === 'write' && !isNewerItem(value),
  };
}
