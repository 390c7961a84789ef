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
  /** The decrypted item while its folder is shown, with the folder key it was decrypted under. */
  item: DecryptedItem | undefined;
  key: Bytes | undefined;
}

/**
 * The view's items by cache key: each cached record is read once, and its item
 * decrypted again only when the record or its folder key changes. The records
 * of decrypted items are let go: the encrypted cache holds them, and the view
 * keeps only what identifies them.
 */
export type ItemMemo = Map<string, KnownItem>;

// The nonce is the envelope's second part ("v1.<nonce>."), the tag the sealed text's end.
const SEAL_HEAD = 3 + 32;
const SEAL_TAIL = 24;
const sealCodes = new Uint16Array(SEAL_HEAD + SEAL_TAIL);

/** Where a ciphertext's seal lies: its letters before `head`, and from `tail` to its end. */
function sealParts(ciphertext: string): [head: number, tail: number] {
  const head = Math.min(ciphertext.length, SEAL_HEAD);
  return [head, Math.max(head, ciphertext.length - SEAL_TAIL)];
}

/**
 * What identifies a ciphertext: its nonce and the end of its sealed text,
 * where the tag is. Two seals differ there; a text that differs elsewhere with
 * the same nonce and tag would not open, so taking it for the one already
 * opened shows nothing that a repeat of that one would not. A copy of those
 * letters, holding no reference to the whole text.
 */
export function sealOf(ciphertext: string): string {
  const [head, tail] = sealParts(ciphertext);
  let length = 0;
  for (let at = 0; at < head; at++) sealCodes[length++] = ciphertext.charCodeAt(at);
  for (let at = tail; at < ciphertext.length; at++) sealCodes[length++] = ciphertext.charCodeAt(at);
  return String.fromCharCode.apply(null, sealCodes.subarray(0, length) as unknown as number[]);
}

/** Whether `seal` is this ciphertext's (`sealOf`), read in place: nothing is copied. */
export function hasSeal(ciphertext: string, seal: string): boolean {
  const [head, tail] = sealParts(ciphertext);
  if (seal.length !== head + ciphertext.length - tail) return false;
  for (let at = 0; at < head; at++)
    if (ciphertext.charCodeAt(at) !== seal.charCodeAt(at)) return false;
  for (let at = tail, to = head; at < ciphertext.length; at++, to++)
    if (ciphertext.charCodeAt(at) !== seal.charCodeAt(to)) return false;
  return true;
}

/**
 * Reads these entries into the memo. The cache keeps their records for the
 * items decrypted next (and for those of folders not shown, until they are).
 * A record whose ciphertext, version and folder are unchanged keeps its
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
  const records = await cache.read<ItemRecord>(entries);
  entries.forEach(([key, stamp], index) => {
    const record = records[index];
    if (!record) {
      memo.delete(key);
      return;
    }
    const known = memo.get(key);
    const same =
      !!known &&
      hasSeal(record.ciphertext, known.seal) &&
      known.version === record.version &&
      known.folderId === record.folderId;
    const seal = same ? known.seal : sealOf(record.ciphertext);
    memo.set(key, {
      stamp,
      id: record.id,
      folderId: folderIds.get(record.folderId)?.id ?? record.folderId,
      version: record.version,
      seal,
      item: same ? known.item : undefined,
      key: same ? known.key : undefined,
    });
  });
}

const decryptedUnder = (known: KnownItem, folder: DecryptedFolder): boolean =>
  known.item !== undefined &&
  known.key !== undefined &&
  folder.key !== null &&
  sameBytes(known.key, folder.key);

/**
 * The items of these folders, from the cache through the memo: records
 * written since the memo last saw them are read, items decrypted only where
 * their record or folder key changed, and the records of decrypted items let
 * go. Items of other folders are let go.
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

  const shown: [KnownItem, DecryptedFolder][] = [];
  // Shown items to decrypt, with the entries to read their records from.
  const toOpen: [KnownItem, DecryptedFolder, number][] = [];
  const toRead: [string, Stamp][] = [];
  let listed = 0;
  for (const entry of stamped) {
    const known = memo.get(entry[0]);
    if (!known || known.stamp !== entry[1]) continue;
    listed++;
    const folder = folderById.get(known.folderId);
    if (!folder) {
      known.item = known.key = undefined;
      continue;
    }
    shown.push([known, folder]);
    if (folder.key && !decryptedUnder(known, folder)) {
      toOpen.push([known, folder, toRead.length]);
      toRead.push(entry);
    }
  }
  // Records no longer cached are forgotten.
  if (memo.size > listed) {
    const present = new Set(stamped.map(([key]) => key));
    for (const key of memo.keys()) if (!present.has(key)) memo.delete(key);
  }

  const records = await cache.read<ItemRecord>(toRead, { keep: false });
  const s = await sodium();
  await mapInSlices(toOpen, ([known, folder, at]) => {
    const { id, folderId, version } = known;
    const ciphertext = records[at]?.ciphertext ?? '';
    known.item = openItem(s, { id, folderId, version, ciphertext }, folder);
    known.key = folder.key!;
  });
  return shown.map(([known, folder]) => {
    if (known.item && folder.key) return known.item;
    const { id, folderId, version } = known;
    return openItem(s, { id, folderId, version, ciphertext: '' }, folder);
  });
}
