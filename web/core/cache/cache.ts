import {
  encryptCacheText,
  newCacheKey,
  openCacheEntry,
  openCacheKey,
  sealCacheText,
  sodium,
  type Bytes,
  type Sodium,
} from '../crypto';
import { mapInSlices } from '../slices';
import { cacheKeys } from './cacheKeys';
import type { RawStore } from './rawStore';

/** How values read in bulk are remembered: `keep: false` lets them go once read. */
export interface ReadOptions {
  /**
   * false: the values read are not kept for later reads, and those kept are let
   * go, so that a caller that keeps what it needs from them does not hold
   * them twice; a later read opens the stored entry again. true by default.
   */
  keep?: boolean;
}

/**
 * What tells one stored entry from another: it changes whenever the entry is
 * written again. Compared with `===`, and held by the store in any case.
 */
export type Stamp = string;

/** The encrypted cache: every value sealed under the cache key and bound to its own key. */
export interface Cache {
  /** The value, or undefined when absent or damaged. Values are shared with later readers: never change them. */
  get<T = unknown>(key: string): Promise<T | undefined>;
  put(key: string, value: unknown): Promise<void>;
  /**
   * Puts many values in one go. The values are kept as given, for later
   * readers: the caller hands them over and never changes them.
   */
  putMany(entries: readonly (readonly [string, unknown])[]): Promise<void>;
  delete(key: string): Promise<void>;
  /** [key, value] of every readable entry under the prefix, in key order. */
  list<T = unknown>(prefix: string, options?: ReadOptions): Promise<[string, T][]>;
  /** [key, stamp] of every entry under the prefix, in key order, without reading their values. */
  stamps(prefix: string): Promise<[string, Stamp][]>;
  /**
   * The values of these entries as they were when stamped, in their order;
   * undefined for a damaged one, which is dropped if it is still stored so.
   */
  read<T = unknown>(
    stamped: readonly (readonly [string, Stamp])[],
    options?: ReadOptions,
  ): Promise<(T | undefined)[]>;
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

  /** The remembered or decrypted value of a stored text, or undefined when it does not open. */
  const open = (
    s: Sodium,
    key: string,
    text: string,
    keep = true,
  ): { value: unknown } | undefined => {
    const known = memo.get(key);
    if (!keep) memo.delete(key);
    if (known?.text === text) return known;
    try {
      const value = openCacheEntry(s, cacheKey, key, text);
      if (keep) memo.set(key, { text, value });
      return { value };
    } catch {
      return undefined;
    }
  };

  const read = async (key: string, text: string): Promise<{ value: unknown } | undefined> => {
    const entry = open(await sodium(), key, text);
    if (!entry) await drop(key);
    return entry;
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
    async putMany(entries) {
      const s = await sodium();
      const sealed = await mapInSlices(entries, ([key, value]): [string, string] => {
        const text = sealCacheText(s, cacheKey, key, JSON.stringify(value));
        memo.set(key, { text, value });
        return [key, text];
      });
      if (raw.putMany) await raw.putMany(sealed);
      else await Promise.all(sealed.map(([key, text]) => raw.put(key, text)));
    },
    async delete(key) {
      memo.delete(key);
      await raw.delete(key);
    },
    async list<T>(prefix: string, { keep = true }: ReadOptions = {}) {
      const stored = await raw.entries(prefix);
      const s = await sodium();
      const opened = await mapInSlices(stored, ([key, text]) => open(s, key, text, keep));
      const listed: [string, T][] = [];
      for (const [index, entry] of opened.entries()) {
        if (entry) listed.push([stored[index]![0], entry.value as T]);
        else await drop(stored[index]![0]);
      }
      return listed;
    },
    async read<T>(
      stamped: readonly (readonly [string, Stamp])[],
      { keep = true }: ReadOptions = {},
    ) {
      const s = await sodium();
      // A stamp is the stored text it stands for.
      const opened = await mapInSlices(stamped, ([key, text]) => open(s, key, text, keep));
      const values: (T | undefined)[] = [];
      for (const [index, entry] of opened.entries()) {
        const [key, text] = stamped[index]!;
        if (!entry && (await raw.get(key)) === text) await drop(key);
        values.push(entry?.value as T | undefined);
      }
      return values;
    },
    stamps: (prefix) => raw.entries(prefix),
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
