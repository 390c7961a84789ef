import {
  decryptCacheEntry,
  encryptCacheText,
  newCacheKey,
  openCacheKey,
  type Bytes,
} from '../crypto';
import { cacheKeys } from './cacheKeys';
import type { RawStore } from './rawStore';

/** The encrypted cache: every value sealed under the cache key and bound to its own key. */
export interface Cache {
  /** The value, or undefined when absent or damaged. Values are shared with later readers: never change them. */
  get<T = unknown>(key: string): Promise<T | undefined>;
  put(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<void>;
  /** [key, value] of every readable entry under the prefix, in key order. */
  list<T = unknown>(prefix: string): Promise<[string, T][]>;
  /** The keys under the prefix, without reading their values. */
  keys(prefix: string): Promise<string[]>;
  /** Deletes everything except the wrapped cache key. */
  reset(): Promise<void>;
}

async function cacheKeyOf(raw: RawStore, vmk: Bytes): Promise<Bytes> {
  const wrapped = await raw.get(cacheKeys.cacheKey);
  if (wrapped !== undefined) {
    try {
      return await openCacheKey(vmk, wrapped);
    } catch {
      // Written for another account, or damaged: start again below.
    }
  }
  await raw.clear();
  const { cacheKey, wrappedCacheKey } = await newCacheKey(vmk);
  await raw.put(cacheKeys.cacheKey, wrappedCacheKey);
  return cacheKey;
}

/**
 * Opens the cache on a store with the vault master key. A store whose cache key
 * does not open under this key is cleared and started again.
 */
export async function openCache(raw: RawStore, vmk: Bytes): Promise<Cache> {
  const cacheKey = await cacheKeyOf(raw, vmk);
  // Decrypted values by key, kept while the stored text is unchanged, so that
  // listing the same records again does not decrypt them again.
  const memo = new Map<string, { text: string; value: unknown }>();

  /** A damaged entry is dropped with the cursor, so that the next synchronisation brings it back. */
  const drop = async (key: string): Promise<void> => {
    memo.delete(key);
    memo.delete(cacheKeys.cursor);
    await raw.delete(key);
    await raw.delete(cacheKeys.cursor);
  };

  const read = async (key: string, text: string): Promise<{ value: unknown } | undefined> => {
    const known = memo.get(key);
    if (known?.text === text) return known;
    try {
      const value = await decryptCacheEntry(cacheKey, key, text);
      memo.set(key, { text, value });
      return { value };
    } catch {
      await drop(key);
      return undefined;
    }
  };

  return {
    async get<T>(key: string) {
      const text = await raw.get(key);
      if (text === undefined) return undefined;
      return (await read(key, text))?.value as T | undefined;
    },
    async put(key, value) {
      // One JSON text serves the sealed entry and the remembered copy.
      const json = JSON.stringify(value);
      const text = await encryptCacheText(cacheKey, key, json);
      await raw.put(key, text);
      memo.set(key, { text, value: JSON.parse(json) as unknown });
    },
    async delete(key) {
      memo.delete(key);
      await raw.delete(key);
    },
    async list<T>(prefix: string) {
      const listed: [string, T][] = [];
      for (const [key, text] of await raw.entries(prefix)) {
        const entry = await read(key, text);
        if (entry) listed.push([key, entry.value as T]);
      }
      return listed;
    },
    async keys(prefix) {
      return (await raw.entries(prefix)).map(([key]) => key);
    },
    async reset() {
      memo.clear();
      for (const [key] of await raw.entries(''))
        if (key !== cacheKeys.cacheKey) await raw.delete(key);
    },
  };
}
