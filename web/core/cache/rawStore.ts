/** An asynchronous key/value store of texts; the vault client's cache keeps only encrypted values in it. */
export interface RawStore {
  get(key: string): Promise<string | undefined>;
  put(key: string, value: string): Promise<void>;
  /** `put` of many entries in one go, where the store offers it. */
  putMany?(entries: readonly (readonly [string, string])[]): Promise<void>;
  delete(key: string): Promise<void>;
  /** Every entry whose key begins with the prefix, in ascending key order; "" lists everything. */
  entries(prefix: string): Promise<[string, string][]>;
  clear(): Promise<void>;
}

export interface MemoryStore extends RawStore {
  readonly size: number;
  readonly raw: Map<string, string>;
}

const byKey = (a: [string, string], b: [string, string]): number =>
  a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0;

/** A store that lasts as long as the page. */
export function memoryStore(): MemoryStore {
  const raw = new Map<string, string>();
  return {
    raw,
    get size() {
      return raw.size;
    },
    get: async (key) => raw.get(key),
    put: async (key, value) => void raw.set(key, value),
    putMany: async (entries) => {
      for (const [key, value] of entries) raw.set(key, value);
    },
    delete: async (key) => void raw.delete(key),
    entries: async (prefix) => {
      const found: [string, string][] = [];
      for (const entry of raw) if (entry[0].startsWith(prefix)) found.push(entry);
      return found.sort(byKey);
    },
    clear: async () => raw.clear(),
  };
}
