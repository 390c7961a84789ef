import { cacheKeys, cachePrefixes, type Cache } from '../cache';
import { cryptoError } from '../crypto';
import type { SyncAnswer } from './records';

/** Highest key versions by record key ("vault:<id>", "folder:<id>", "shared:<folderId>"). */
export type KeyVersions = Record<string, number>;

const keyed = (answer: SyncAnswer): [string, number][] => [
  ...(answer.vaults ?? []).map((r): [string, number] => [cachePrefixes.vault + r.id, r.keyVersion]),
  ...(answer.folders ?? []).map((r): [string, number] => [
    cachePrefixes.folder + r.id,
    r.keyVersion,
  ]),
  ...(answer.shared ?? []).map((r): [string, number] => [
    cachePrefixes.shared + r.folderId,
    r.keyVersion,
  ]),
];

/** The versions kept so far; a cache from before they were kept starts from its records. */
async function highestSeen(cache: Cache): Promise<KeyVersions> {
  const kept = await cache.get<KeyVersions>(cacheKeys.keyVersions);
  if (kept) return kept;
  const seen: KeyVersions = {};
  for (const prefix of [cachePrefixes.vault, cachePrefixes.folder, cachePrefixes.shared])
    for (const [key, record] of await cache.list<{ keyVersion?: unknown }>(prefix))
      if (typeof record.keyVersion === 'number') seen[key] = record.keyVersion;
  return seen;
}

/**
 * The highest versions once this answer is taken. A vault or folder whose key
 * version is lower than one seen before is a rollback: the whole answer is
 * refused (KEY_ROLLBACK), so nothing is ever written under a key that was
 * replaced.
 */
export async function checkKeyVersions(cache: Cache, answer: SyncAnswer): Promise<KeyVersions> {
  const seen = { ...(await highestSeen(cache)) };
  for (const [key, version] of keyed(answer)) {
    if (version < (seen[key] ?? 0)) throw cryptoError('keyRollback');
    seen[key] = version;
  }
  return seen;
}

/** Keeps the versions; synchronisation's wipe leaves them in place. */
export const keepKeyVersions = (cache: Cache, seen: KeyVersions): Promise<void> =>
  cache.put(cacheKeys.keyVersions, seen);
