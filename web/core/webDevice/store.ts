/** A small key-value view of one object store of the browser's database. */
export interface WebDeviceStore {
  get<T = unknown>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<void>;
  del(key: string): Promise<void>;
}

function open(name: string, store: string): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(store)) request.result.createObjectStore(store);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () =>
      reject(request.error ?? new Error(`Could not open the database ${name}`));
    request.onblocked = () => reject(new Error(`The database ${name} is blocked by another tab`));
  });
}

/** One transaction: resolves with the request's result once the transaction completes. */
async function run<T>(
  name: string,
  store: string,
  mode: IDBTransactionMode,
  act: (objects: IDBObjectStore) => IDBRequest,
): Promise<T> {
  const db = await open(name, store);
  try {
    return await new Promise<T>((resolve, reject) => {
      const transaction = db.transaction(store, mode);
      const request = act(transaction.objectStore(store));
      const failure = () =>
        transaction.error ?? request.error ?? new Error('The database transaction failed');
      transaction.oncomplete = () => resolve(request.result as T);
      transaction.onerror = () => reject(failure());
      transaction.onabort = () => reject(failure());
    });
  } finally {
    db.close();
  }
}

/** The browser database store that keeps this browser's web device. */
export function webDeviceStore(name = 'tessalock', store = 'devices'): WebDeviceStore {
  return {
    get: (key) => run(name, store, 'readonly', (objects) => objects.get(key)),
    set: (key, value) => run(name, store, 'readwrite', (objects) => objects.put(value, key)),
    del: (key) => run(name, store, 'readwrite', (objects) => objects.delete(key)),
  };
}
