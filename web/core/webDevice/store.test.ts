import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { webDeviceStore } from './store';

const original = globalThis.indexedDB;
beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});
afterEach(() => {
  globalThis.indexedDB = original;
});

describe('webDeviceStore', () => {
  it('creates its store on first use, and gets, sets and deletes', async () => {
    const store = webDeviceStore();
    expect(await store.get('web-device:u1')).toBeUndefined();
    await store.set('web-device:u1', { deviceId: 'd1', wrapped: 'v1.x' });
    expect(await store.get('web-device:u1')).toEqual({ deviceId: 'd1', wrapped: 'v1.x' });
    await store.del('web-device:u1');
    expect(await store.get('web-device:u1')).toBeUndefined();

    const databases = await indexedDB.databases();
    expect(databases).toEqual([{ name: 'tessalock', version: 1 }]);
  });

  it('keeps stores of other names apart', async () => {
    await webDeviceStore('one', 'a').set('k', 1);
    expect(await webDeviceStore('two', 'a').get('k')).toBeUndefined();
    expect(await webDeviceStore('one', 'a').get('k')).toBe(1);
  });

  it('raises a failing database', async () => {
    globalThis.indexedDB = {
      open() {
        const request = {} as IDBOpenDBRequest & { error: DOMException };
        queueMicrotask(() => {
          Object.assign(request, { error: new DOMException('disk full', 'UnknownError') });
          request.onerror?.(new Event('error'));
        });
        return request;
      },
    } as unknown as IDBFactory;
    await expect(webDeviceStore().get('k')).rejects.toThrow('disk full');
  });

  it('raises a value the database cannot store', async () => {
    await expect(webDeviceStore().set('k', { run: () => 1 })).rejects.toThrow();
  });
});
