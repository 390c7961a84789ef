import { ApiError, type ServiceClient } from '../api';
import { decryptJson, encryptJson, type Bytes } from '../crypto';
import { isCurrentItem, isNewerItem, normaliseItem, type ItemValue } from '../items';
import { newId, type OpsFolder } from './types';

export interface SavedItem {
  id: string;
  version: number;
  value: ItemValue;
}

interface ItemsAnswer {
  access: string;
  keyVersion: number;
  items: { id: string; version: number; ciphertext: string }[];
}

/**
 * The value someone already decrypted from exactly this ciphertext of the item
 * under this key, or undefined. Values handed out so are shared: never change them.
 */
export type KnownValue = (id: string, ciphertext: string, key: Bytes) => ItemValue | undefined;

/**
 * The folder's items, decrypted. Items whose value `known` already holds reuse
 * it, so that a list also held elsewhere (the vault client's view) is neither
 * decrypted nor kept twice.
 */
export async function listItems(
  http: ServiceClient,
  folder: OpsFolder,
  known?: KnownValue,
): Promise<{ access: string; items: SavedItem[] }> {
  const answer = await http.get<ItemsAnswer>(`/api/folders/${folder.id}/items`);
  // The folder key was replaced: the caller lists the folders again.
  if (answer.keyVersion !== folder.keyVersion) throw new ApiError(409, 'stale_key');
  // Only what `known` lacks waits for decryption; the rest is taken in one pass.
  const items = new Array<SavedItem>(answer.items.length);
  const decrypting: Promise<void>[] = [];
  answer.items.forEach(({ id, version, ciphertext }, index) => {
    const value = known?.(id, ciphertext, folder.key);
    if (value) items[index] = { id, version, value };
    else
      decrypting.push(
        decryptJson(folder.key, id, ciphertext).then((decrypted) => {
          items[index] = { id, version, value: normaliseItem(decrypted) };
        }),
      );
  });
  await Promise.all(decrypting);
  return { access: answer.access, items };
}

/** Writes an item on the version it was based on (0 for a new one). */
export async function saveItem(
  http: ServiceClient,
  folder: OpsFolder,
  { id = newId(), version = 0, value }: { id?: string; version?: number; value: ItemValue },
  now: () => Date = () => new Date(),
): Promise<SavedItem> {
  const normalised = normaliseItem(value);
  if (isNewerItem(normalised)) throw new ApiError(409, 'newer_item');
  const sent = isCurrentItem(normalised) ? { ...value, updatedAt: now().toISOString() } : value;
  const ciphertext = await encryptJson(folder.key, id, sent);
  const answer = await http.put<{ version: number }>(`/api/items/${id}`, {
    folderId: folder.id,
    ciphertext,
    version,
    keyVersion: folder.keyVersion,
  });
  // An answer without the new version leaves the item's state unknown: said, never taken as saved.
  const saved = (answer as { version?: unknown } | null)?.version;
  if (typeof saved !== 'number' || !Number.isSafeInteger(saved))
    throw new ApiError(200, 'bad_answer');
  return { id, version: saved, value: sent };
}

export async function deleteItem(http: ServiceClient, id: string): Promise<void> {
  await http.del(`/api/items/${id}`);
}
