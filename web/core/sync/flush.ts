import { ApiError, isOffline, type ServiceClient } from '../api';
import { cachePrefixes, type Cache } from '../cache';
import { decryptJson, encryptJson, type Bytes } from '../crypto';
import { conflictCopy, normaliseItem, sameItem, type ItemValue } from '../items';
import {
  markInFlight,
  readOutbox,
  withOutbox,
  type OutboxEntry,
  type OutboxPut,
  type QueuedEntry,
} from './outbox';
import type { ItemRecord } from './records';

/** A decrypted folder as the outbox needs it. */
export interface FolderKey {
  id: string;
  key: Bytes | null;
  keyVersion: number;
}

export interface FlushResult {
  sent: number;
  conflicts: { itemId: string; copyId: string }[];
  failed: { itemId: string; code: string }[];
  /** The failure that stopped the flush and kept the remaining entries, when one did. */
  stopped?: ApiError;
}

export interface FlushOptions {
  http: ServiceClient;
  cache: Cache;
  /**
   * The decrypted folder, or undefined; raises ApiError 423 "vault_closed" (or "vault_locked") when its
   * vault's password was not entered, 403 "wrong_vault_password" when it was refused.
   */
  getFolder: (folderId: string) => Promise<FolderKey | undefined>;
  /** Synchronises and rebuilds the decrypted state. */
  refresh: () => Promise<void>;
  newId: () => string;
  now: () => number;
}

const MERGE_ROUNDS = 3;

const isApiError = (error: unknown, code?: string): error is ApiError =>
  error instanceof ApiError && (code === undefined || error.code === code);

/**
 * Failures after which nothing more can be sent now and everything waits: no
 * answer, a busy or broken service, and an ended session (the edits go out
 * after the next sign-in instead of being thrown away).
 */
const stopsFlush = (error: ApiError): boolean =>
  isOffline(error) || error.status >= 500 || error.status === 429 || error.status === 401;

/** The entry's vault is closed, locked or its password was refused: the entry waits for it, the others go on. */
const WAITS_FOR_VAULT: ReadonlySet<string> = new Set([
  'vault_closed',
  'vault_locked',
  'wrong_vault_password',
]);

/** The item as the service holds it now, or undefined when it is absent or does not decrypt. */
export async function fetchServerItem(
  http: ServiceClient,
  folder: FolderKey,
  itemId: string,
): Promise<{ version: number; value: ItemValue } | undefined> {
  const { items = [] } = await http.get<{ items?: ItemRecord[] }>(
    `/api/folders/${encodeURIComponent(folder.id)}/items`,
  );
  const record = items.find((item) => item.id === itemId);
  if (!record || !folder.key) return undefined;
  try {
    return {
      version: record.version,
      value: normaliseItem(await decryptJson(folder.key, itemId, record.ciphertext)),
    };
  } catch {
    return undefined;
  }
}

/** Encrypts and writes the value on `version`; the cache then holds the written record. Gives the new version. */
async function writeItem(
  http: ServiceClient,
  cache: Cache,
  folder: FolderKey,
  itemId: string,
  value: ItemValue,
  version: number,
) {
  const ciphertext = await encryptJson(folder.key!, itemId, value);
  const answer = await http.put<{ version: number }>(`/api/items/${encodeURIComponent(itemId)}`, {
    folderId: folder.id,
    ciphertext,
    version,
    keyVersion: folder.keyVersion,
  });
  const record: ItemRecord = {
    id: itemId,
    folderId: folder.id,
    ciphertext,
    version: answer.version,
  };
  await cache.put(cachePrefixes.item + itemId, record);
  return answer.version;
}

/** What a sent put left on the service. */
interface Written {
  itemId: string;
  version: number;
  value: ItemValue;
  /** The write went to a conflict copy. */
  copied: boolean;
}

async function sendPut(
  options: FlushOptions,
  entry: OutboxPut,
  conflicts: FlushResult['conflicts'],
): Promise<Written> {
  const { http, cache, getFolder, refresh, newId, now } = options;
  const value = normaliseItem(entry.value);
  const folderWithKey = async (): Promise<FolderKey> => {
    const folder = await getFolder(entry.folderId);
    if (!folder?.key) throw new ApiError(404, 'not_found');
    return folder;
  };
  let folder = await folderWithKey();
  const done = (itemId: string, version: number, written = value, copied = false): Written => ({
    itemId,
    version,
    value: written,
    copied,
  });

  try {
    try {
      return done(
        entry.itemId,
        await writeItem(http, cache, folder, entry.itemId, value, entry.baseVersion),
      );
    } catch (error) {
      if (!isApiError(error, 'stale_key')) throw error;
      await refresh();
      folder = await folderWithKey();
      return done(
        entry.itemId,
        await writeItem(http, cache, folder, entry.itemId, value, entry.baseVersion),
      );
    }
  } catch (error) {
    // A 409 for a new item means its id is taken, unless it names the folder key.
    const idTaken =
      isApiError(error) &&
      error.status === 409 &&
      entry.baseVersion === 0 &&
      error.code !== 'stale_key';
    const mergeable = isApiError(error, 'version_conflict') || idTaken;
    if (!mergeable) throw error;
  }

  for (let round = 0; round < MERGE_ROUNDS; round++) {
    const current = await fetchServerItem(http, folder, entry.itemId);
    if (!current) break;
    if (sameItem(current.value, value)) return done(entry.itemId, current.version);
    if (
      !('baseValue' in entry) ||
      entry.baseValue === undefined ||
      !sameItem(current.value, entry.baseValue)
    )
      break;
    try {
      return done(
        entry.itemId,
        await writeItem(http, cache, folder, entry.itemId, value, current.version),
      );
    } catch (error) {
      if (!isApiError(error, 'version_conflict')) throw error;
    }
  }

  // Someone else changed the item: theirs stays, this one is kept beside it.
  const copyId = newId();
  const copy = conflictCopy(value, new Date(now()));
  const version = await writeItem(http, cache, folder, copyId, copy, 0);
  conflicts.push({ itemId: entry.itemId, copyId });
  return done(copyId, version, copy, true);
}

/** Deletes a sent entry, or keeps it when it was edited while being sent, now based on what was written. */
function settle(
  cache: Cache,
  sent: QueuedEntry & OutboxPut,
  written: Written,
  now: () => number,
): Promise<void> {
  return withOutbox(cache, async () => {
    const current = await cache.get<OutboxEntry>(sent.key);
    if (!current) return;
    if (current.rev === sent.rev || current.op !== 'put') {
      await cache.delete(sent.key);
      return;
    }
    await cache.put(sent.key, {
      ...current,
      itemId: written.itemId,
      value: written.copied ? conflictCopy(current.value, new Date(now())) : current.value,
      baseVersion: written.version,
      baseValue: written.value,
    });
  });
}

async function sendDelete(http: ServiceClient, cache: Cache, entry: QueuedEntry): Promise<void> {
  try {
    await http.del(`/api/items/${encodeURIComponent(entry.itemId)}`);
  } catch (error) {
    if (!(isApiError(error) && error.status === 404)) throw error;
  }
  await withOutbox(cache, async () => {
    await cache.delete(cachePrefixes.item + entry.itemId);
    await cache.delete(entry.key);
  });
}

const dropEntry = (cache: Cache, key: string): Promise<void> =>
  withOutbox(cache, () => cache.delete(key));

/** Sends the outbox in queue order; see `FlushResult` for what it reports. */
export async function flushOutbox(options: FlushOptions): Promise<FlushResult> {
  const { http, cache, now } = options;
  const result: FlushResult = { sent: 0, conflicts: [], failed: [] };
  for (const { key } of await readOutbox(cache)) {
    // The entry may have been edited or removed since the listing.
    const stored = await cache.get<OutboxEntry>(key);
    if (!stored) continue;
    const entry: QueuedEntry = { ...stored, key };
    markInFlight(cache, key);
    try {
      if (entry.op === 'delete') await sendDelete(http, cache, entry);
      else await settle(cache, entry, await sendPut(options, entry, result.conflicts), now);
      result.sent += 1;
    } catch (error) {
      if (isApiError(error) && WAITS_FOR_VAULT.has(error.code)) continue;
      if (isApiError(error) && stopsFlush(error)) {
        result.stopped = error;
        break;
      }
      result.failed.push({ itemId: entry.itemId, code: isApiError(error) ? error.code : 'error' });
      await dropEntry(cache, key);
    } finally {
      markInFlight(cache, undefined);
    }
  }
  return result;
}
