import { cachePrefixes, type Cache, type Stamp } from '../cache';
import { sodium, type Bytes } from '../crypto';
import { sameBytes } from '../crypto/encoding';
import { mapInSlices } from '../slices';
import type { ItemRecord } from '../sync';
import { openItem, type DecryptedFolder, type DecryptedItem } from './view';

/** What a view knows of one cached item record, by its cache key. */
export interface KnownItem {
  /** The stamp of the entry this was read from: it is read again when that changes. */
  stamp: Stamp;
  id: string;
  folderId: string;
  version: number;
  /** What identifies the record's ciphertext (`sealOf`). */
  seal: string;
  /** The ciphertext, held only between reading the entry and decrypting it. */
  ciphertext: string | undefined;
  /** The decrypted item while its folder is shown, with the folder key it was decrypted under. */
  item: DecryptedItem | undefined;
  key: Bytes | undefined;
}

/**
 * The view's items by cache key: each cached record is read once, and its item
 * decrypted again only when the record or its folder key changes. The
 * records' ciphertexts are not kept: the encrypted cache holds them.
 */
export type ItemMemo = Map<string, KnownItem>;

// The nonce is the envelope's second part ("v1.<nonce>."), the tag the sealed text's end.
const SEAL_HEAD = 3 + 32;
const SEAL_TAIL = 24;
const sealCodes = new Uint16Array(SEAL_HEAD + SEAL_TAIL);

/**
 * What identifies a ciphertext: its nonce and the end of its sealed text,
 * where the tag is. Two seals differ there; a text that differs elsewhere with
 * the same nonce and tag would not open, so taking it for the one already
 * opened shows nothing that a repeat of that one would not. A copy of those
 * letters, holding no reference to the whole text.
 */
export function sealOf(ciphertext: string): string {
  const head = Math.min(ciphertext.length, SEAL_HEAD);
  const tail = Math.max(head, ciphertext.length - SEAL_TAIL);
  let length = 0;
  for (let at = 0; at < head; at++) sealCodes[length++] = ciphertext.charCodeAt(at);
  for (let at = tail; at < ciphertext.length; at++) sealCodes[length++] = ciphertext.charCodeAt(at);
  return String.fromCharCode.apply(null, sealCodes.subarray(0, length) as unknown as number[]);
}

/**
 * Reads these entries into the memo, their values let go by the cache once
 * read. A record whose ciphertext, version and folder are unchanged keeps its
 * decrypted item. Folder ids are taken from `folderIds` where they are there,
 * so that the records of one folder share one.
 */
async function learnItems(
  cache: Cache,
  entries: readonly [string, Stamp][],
  memo: ItemMemo,
  folderIds: ReadonlyMap<string, DecryptedFolder>,
): Promise<void> {
  if (entries.length === 0) return;
  const records = await cache.read<ItemRecord>(entries, { keep: false });
  entries.forEach(([key, stamp], index) => {
    const record = records[index];
    if (!record) {
      memo.delete(key);
      return;
    }
    const known = memo.get(key);
    const seal = sealOf(record.ciphertext);
    const same =
      known?.seal === seal &&
      known.version === record.version &&
      known.folderId === record.folderId;
    memo.set(key, {
      stamp,
      id: record.id,
      folderId: folderIds.get(record.folderId)?.id ?? record.folderId,
      version: record.version,
      seal,
      ciphertext: record.ciphertext,
      item: same ? known.item : undefined,
      key: same ? known.key : undefined,
    });
  });
}

/**
 * The items of these folders, from the cache through the memo: records
 * written since the memo last saw them are read, items decrypted only where
 * their record or folder key changed. Items of other folders are let go.
 */
export async function viewItems(
  cache: Cache,
  folders: readonly DecryptedFolder[],
  memo: ItemMemo,
): Promise<DecryptedItem[]> {
  const folderById = new Map(folders.map((folder) => [folder.id, folder]));
  const stamped = await cache.stamps(cachePrefixes.item);
  await learnItems(
    cache,
    stamped.filter(([key, stamp]) => memo.get(key)?.stamp !== stamp),
    memo,
    folderById,
  );
  const decrypted = (known: KnownItem, folder: DecryptedFolder): boolean =>
    known.item !== undefined &&
    known.key !== undefined &&
    folder.key !== null &&
    sameBytes(known.key, folder.key);
  // Shown items not decrypted under their folder's key, read before: their ciphertext again.
  const again: [string, Stamp][] = [];
  for (const entry of stamped) {
    const known = memo.get(entry[0]);
    const folder = known && folderById.get(known.folderId);
    if (!known || !folder) continue;
    if (folder.key && known.ciphertext === undefined && !decrypted(known, folder))
      again.push(entry);
  }
  await learnItems(cache, again, memo, folderById);

  const shown: [KnownItem, DecryptedFolder][] = [];
  let listed = 0;
  for (const [key] of stamped) {
    const known = memo.get(key);
    if (!known) continue;
    listed++;
    const folder = folderById.get(known.folderId);
    if (folder) shown.push([known, folder]);
    else known.item = known.key = known.ciphertext = undefined;
  }
  // Records no longer cached are forgotten.
  if (memo.size > listed) {
    const present = new Set(stamped.map(([key]) => key));
    for (const key of memo.keys()) if (!present.has(key)) memo.delete(key);
  }
  const s = await sodium();
  return mapInSlices(shown, ([known, folder]) => {
    if (decrypted(known, folder)) return known.item!;
    const { id, folderId, version, ciphertext = '' } = known;
    const item = openItem(s, { id, folderId, version, ciphertext }, folder);
    known.ciphertext = undefined;
    if (folder.key) {
      known.item = item;
      known.key = folder.key;
    }
    return item;
  });
}
