import { cacheKeys, cachePrefixes, syncedPrefixes, type Cache } from '../cache';
import type { ServiceClient } from '../api';
import { checkedAnswer } from './answerShape';
import { checkKeyVersions, keepKeyVersions } from './keyVersions';
import type { FolderRecord, SyncAnswer, Tombstone } from './records';

export interface SyncOnceResult {
  reset: boolean;
  /** True when the sealed preferences changed since the cursor. */
  prefs: boolean;
  /** How many records and tombstones the answer held. */
  changed: number;
}

/** Deletes every synchronised record and the cursor; the outbox and the preferences stay. */
export async function wipeSynced(cache: Cache): Promise<void> {
  for (const prefix of syncedPrefixes)
    for (const key of await cache.keys(prefix)) await cache.delete(key);
  await cache.delete(cacheKeys.cursor);
}

/** A folder stays reachable while it is cached through a vault or through a share. */
export async function folderReachable(cache: Cache, folderId: string): Promise<boolean> {
  return (
    (await cache.get(cachePrefixes.folder + folderId)) !== undefined ||
    (await cache.get(cachePrefixes.shared + folderId)) !== undefined
  );
}

/** Deletes the cached items and files of these folders. */
export async function dropOrphans(cache: Cache, folderIds: ReadonlySet<string>): Promise<void> {
  if (folderIds.size === 0) return;
  for (const prefix of [cachePrefixes.item, cachePrefixes.file]) {
    // The records read here are not kept: the view keeps what it needs of the items.
    for (const [key, record] of await cache.list<{ folderId?: string }>(prefix, { keep: false })) {
      if (record.folderId !== undefined && folderIds.has(record.folderId)) await cache.delete(key);
    }
  }
}

export async function applyTombstones(
  cache: Cache,
  tombstones: readonly Tombstone[],
): Promise<void> {
  const gone = new Set<string>();
  for (const { kind, id } of tombstones) {
    switch (kind) {
      case 'member':
        await cache.delete(cachePrefixes.vault + id);
        for (const [key, folder] of await cache.list<FolderRecord>(cachePrefixes.folder)) {
          if (folder.vaultId !== id) continue;
          await cache.delete(key);
          gone.add(folder.id);
        }
        break;
      case 'share':
        await cache.delete(cachePrefixes.shared + id);
        gone.add(id);
        break;
      case 'folder':
        await cache.delete(cachePrefixes.folder + id);
        gone.add(id);
        break;
      case 'item':
        await cache.delete(cachePrefixes.item + id);
        break;
      case 'file':
        await cache.delete(cachePrefixes.file + id);
        break;
    }
  }
  const unreachable = new Set<string>();
  for (const id of gone) if (!(await folderReachable(cache, id))) unreachable.add(id);
  await dropOrphans(cache, unreachable);
}

/**
 * Stores an answer; the cursor goes last, so that an interrupted application
 * is repeated from the old one. An answer without the shape of one, or one
 * that takes a key version back, is refused before anything is stored. The
 * cache keeps the answer's records as they are: the caller hands them over.
 */
export async function applySync(cache: Cache, received: unknown): Promise<SyncAnswer> {
  const answer = checkedAnswer(received);
  const keyVersions = await checkKeyVersions(cache, answer);
  if (answer.reset === true) await wipeSynced(cache);
  else await applyTombstones(cache, answer.tombstones ?? []);
  const groups: [string, readonly unknown[] | undefined, string][] = [
    [cachePrefixes.vault, answer.vaults, 'id'],
    [cachePrefixes.folder, answer.folders, 'id'],
    [cachePrefixes.shared, answer.shared, 'folderId'],
    [cachePrefixes.item, answer.items, 'id'],
    [cachePrefixes.file, answer.files, 'id'],
  ];
  // The records of a parsed answer are handed to the cache as they are, sealed in one go.
  const entries: [string, unknown][] = [];
  for (const [prefix, records = [], idMember] of groups) {
    for (const record of records) {
      const id = (record as Record<string, unknown>)[idMember];
      if (typeof id === 'string' && id !== '') entries.push([prefix + id, record]);
    }
  }
  await cache.putMany(entries);
  await keepKeyVersions(cache, keyVersions);
  await cache.put(cacheKeys.cursor, String(answer.cursor));
  return answer;
}

/** One request for the changes since the stored cursor ("0" at first), applied to the cache. */
export async function syncOnce(http: ServiceClient, cache: Cache): Promise<SyncOnceResult> {
  const cursor = (await cache.get<string>(cacheKeys.cursor)) ?? '0';
  const answer = await applySync(
    cache,
    await http.get<unknown>(`/api/sync?since=${encodeURIComponent(cursor)}`),
  );
  const changed = [
    answer.vaults,
    answer.folders,
    answer.shared,
    answer.items,
    answer.files,
    answer.tombstones,
  ].reduce((sum, list) => sum + (list?.length ?? 0), 0);
  return { reset: answer.reset === true, prefs: answer.prefs === true, changed };
}
