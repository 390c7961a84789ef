// Looking items up for the vault handlers.
import { ApiError } from '../../../web/core/api';
import type { DecryptedFolder, DecryptedItem } from '../../../web/core/vault';
import type { OpenContext } from '../session';
import { isFillOnly } from './lists';

export interface FoundItem {
  item: DecryptedItem;
  folder: DecryptedFolder | undefined;
  fillOnly: boolean;
}

/** A readable item of that id with its folder, else 404 "not_found". */
export function readableItem(open: OpenContext, id: unknown): FoundItem {
  const item =
    typeof id === 'string' ? open.client.items().find((entry) => entry.id === id) : undefined;
  if (!item || item.error) throw new ApiError(404, 'not_found');
  const folder = open.client.folders.find((candidate) => candidate.id === item.folderId);
  return { item, folder, fillOnly: isFillOnly(folder) };
}

export const text = (value: unknown, fallback = ''): string =>
  typeof value === 'string' ? value : fallback;

/** The page's locale order, with numbers in names compared as numbers. */
export const byLocale = new Intl.Collator(undefined, { numeric: true }).compare;
