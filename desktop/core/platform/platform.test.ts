import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { fakeCommands } from '../testing';
import { desktopDeviceName } from './deviceName';
import { desktopPlatform } from './desktopPlatform';
import { memorySessionStore } from './memorySessionStore';
import { nativeLocalStore } from './nativeLocalStore';
import { notifyDesktop } from './notifyDesktop';
import { openCacheStore } from './openCacheStore';

const platformOf = (commands = fakeCommands()) =>
  desktopPlatform({
    invoke: commands.invoke,
    fetch: async () => new Response(),
    cacheStore: openCacheStore('t', 'records', new IDBFactory(), IDBKeyRange),
  });

describe('the stores', () => {
  it('reads nothing from the state store for null, and one key or a list otherwise', async () => {
    const commands = fakeCommands();
    commands.state.set('a', 1);
    commands.state.set('b', { c: 2 });
    const local = nativeLocalStore(commands.invoke);
    await expect(local.get(null)).resolves.toEqual({});
    await expect(local.get('a')).resolves.toEqual({ a: 1 });
    await expect(local.get(['a', 'b', 'x'])).resolves.toEqual({ a: 1, b: { c: 2 } });
    await local.remove('a');
    expect(commands.callsOf('store_get')).toEqual([
      { keys: [] },
      { keys: ['a'] },
      { keys: ['a', 'b', 'x'] },
    ]);
    expect(commands.callsOf('store_remove')).toEqual([{ keys: ['a'] }]);
  });

  it('keeps copies in the memory store and lists every entry for null', async () => {
    const session = memorySessionStore();
    const stored = { list: [1] };
    await session.set({ a: stored, b: 2 });
    stored.list.push(2);
    const read = (await session.get('a')).a as { list: number[] };
    read.list.push(3);
    await expect(session.get(null)).resolves.toEqual({ a: { list: [1] }, b: 2 });
    await session.remove(['a']);
    await expect(session.get(null)).resolves.toEqual({ b: 2 });
  });
});

describe('the command table', () => {
  it('maps the adapter operations to their commands', async () => {
    const commands = fakeCommands();
    const platform = platformOf(commands);
    await platform.clipboard.copy('secret', 30_000.4);
    await platform.keystore!.set('wrapped');
    await expect(platform.keystore!.get()).resolves.toBe('wrapped');
    await platform.keystore!.remove();
    await expect(platform.typeOut!('x')).rejects.toBe('no_typing');
    await platform.nativeHost!(true);
    expect(commands.calls.map((call) => [call.key, call.args])).toEqual([
      ['clip_copy', { value: 'secret', clearAfterMs: 30_000 }],
      ['keystore_set', { value: 'wrapped' }],
      ['keystore_get', {}],
      ['keystore_remove', {}],
      ['type_into_previous', { value: 'x' }],
      ['native_setup', { on: true }],
    ]);
    expect(platform.platform).toBe('desktop');
    expect(platform.documents).toBeDefined();
    expect(platform.browserPasswords).toBeUndefined();
    expect(platform.deviceKey).toBeUndefined();
    expect(platform.desktopUnlock).toBeUndefined();
  });

  it('passes the fetch of the core’s own cookie jar on, when there is one', () => {
    const commands = fakeCommands();
    const cacheStore = openCacheStore('pass-through');
    const fetch = async () => new Response('{}');
    const signInFetch = async () => new Response('{}');
    expect(
      desktopPlatform({ invoke: commands.invoke, fetch, signInFetch, cacheStore }).signInFetch,
    ).toBe(signInFetch);
    expect(desktopPlatform({ invoke: commands.invoke, fetch, cacheStore })).not.toHaveProperty(
      'signInFetch',
    );
  });

  it('passes a failed command on with its error string', async () => {
    const commands = fakeCommands();
    commands.fail('store_set', 'the state file could not be written');
    await expect(platformOf(commands).local.set({ a: 1 })).rejects.toBe(
      'the state file could not be written',
    );
  });

  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'Tessalock desktop on Windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 'Tessalock desktop on macOS'],
    [
      'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 Safari/605.1.15',
      'Tessalock desktop on Linux',
    ],
    ['Something else', 'Tessalock desktop'],
  ])('names the device for %s', (agent, name) => {
    expect(desktopDeviceName(agent)).toBe(name);
  });
});

describe('notifications', () => {
  it.each([
    ['granted by the page', 'granted', true, ['plugin:notification|notify']],
    [
      'undecided, granted by the shell',
      'default',
      true,
      ['plugin:notification|is_permission_granted', 'plugin:notification|notify'],
    ],
    [
      'denied by the page, refused again',
      'denied',
      false,
      ['plugin:notification|request_permission'],
    ],
  ] as const)('%s', async (_, permission, shown, keys) => {
    const calls: string[] = [];
    const invoke = async <T>(key: string): Promise<T> => {
      calls.push(key);
      return (key.endsWith('is_permission_granted') ? true : 'denied') as T;
    };
    await notifyDesktop({ invoke, page: { permission } })({ id: 'x', title: 'T', message: 'M' });
    expect(calls).toEqual(keys);
    expect(calls.includes('plugin:notification|notify')).toBe(shown);
  });
});

describe('the cache database', () => {
  it('lists a prefix in key order and keeps other prefixes apart', async () => {
    const cache = openCacheStore('cache', 'records', new IDBFactory(), IDBKeyRange);
    for (const key of ['item:b', 'item:a', 'itemz', 'folder:a', 'item;'])
      await cache.put(key, `v-${key}`);
    await expect(cache.entries('item:')).resolves.toEqual([
      ['item:a', 'v-item:a'],
      ['item:b', 'v-item:b'],
    ]);
    await expect(cache.get('folder:a')).resolves.toBe('v-folder:a');
    await cache.delete('item:a');
    await expect(cache.get('item:a')).resolves.toBeUndefined();
    await cache.clear();
    await expect(cache.entries('')).resolves.toEqual([]);
  });

  it('tries the open again after a failure, sharing one open otherwise', async () => {
    const factory = new IDBFactory();
    let opens = 0;
    const flaky = {
      open(name: string, version?: number) {
        opens += 1;
        if (opens === 1) throw new Error('no database');
        return factory.open(name, version);
      },
    } as unknown as IDBFactory;
    const cache = openCacheStore('cache', 'records', flaky, IDBKeyRange);
    await expect(cache.get('a')).rejects.toThrow('no database');
    await Promise.all([cache.put('a', '1'), cache.put('b', '2')]);
    await expect(cache.entries('')).resolves.toEqual([
      ['a', '1'],
      ['b', '2'],
    ]);
    expect(opens).toBe(2);
  });
});
