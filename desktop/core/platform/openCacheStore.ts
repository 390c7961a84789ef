// The encrypted cache's records in the web view's database storage.
import type { CacheStore } from '../types';

const LAST = '\uffff';

function done(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error);
  });
}

function openDatabase(factory: IDBFactory, name: string, store: string): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(name, 1);
    request.onupgradeneeded = () => {
      // Keys are kept apart from the values.
      if (!request.result.objectStoreNames.contains(store)) request.result.createObjectStore(store);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('the cache database is blocked'));
  });
}

/** One shared open of the database; a failed open is forgotten so that the next call tries again. */
export function openCacheStore(
  name = 'tessalock-cache',
  store = 'records',
  factory: IDBFactory = globalThis.indexedDB,
  keyRange: typeof IDBKeyRange = globalThis.IDBKeyRange,
): CacheStore {
  let opening: Promise<IDBDatabase> | undefined;
  const database = (): Promise<IDBDatabase> => {
    opening ??= openDatabase(factory, name, store).catch((error: unknown) => {
      opening = undefined;
      throw error;
    });
    return opening;
  };

  async function run<T>(
    mode: IDBTransactionMode,
    work: (records: IDBObjectStore) => IDBRequest | undefined,
    result: (request: IDBRequest | undefined) => T,
  ): Promise<T> {
    const transaction = (await database()).transaction(store, mode);
    const request = work(transaction.objectStore(store));
    await done(transaction);
    return result(request);
  }

  return {
    get: (key) =>
      run(
        'readonly',
        (records) => records.get(key),
        (request) => request?.result as string | undefined,
      ),
    put: (key, value) =>
      run(
        'readwrite',
        (records) => records.put(value, key),
        () => undefined,
      ),
    delete: (key) =>
      run(
        'readwrite',
        (records) => records.delete(key),
        () => undefined,
      ),
    clear: () =>
      run(
        'readwrite',
        (records) => records.clear(),
        () => undefined,
      ),
    async entries(prefix) {
      const found: [string, string][] = [];
      await run(
        'readonly',
        (records) => {
          const request = records.openCursor(keyRange.bound(prefix, prefix + LAST));
          request.onsuccess = () => {
            const cursor = request.result;
            if (!cursor) return;
            found.push([String(cursor.key), cursor.value as string]);
            cursor.continue();
          };
          return request;
        },
        () => undefined,
      );
      return found;
    },
  };
}
