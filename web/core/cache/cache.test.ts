import { beforeAll, describe, expect, it } from 'vitest';
import { randomKey, type Bytes } from '../crypto';
import { openCache } from './cache';
import { memoryStore } from './rawStore';

let vmk: Bytes;
beforeAll(async () => {
  vmk = await randomKey();
});

describe('memoryStore', () => {
  it('lists a prefix in key order and counts its keys', async () => {
    const store = memoryStore();
    for (const key of ['b:2', 'a:1', 'b:10', 'b:1']) await store.put(key, key.toUpperCase());
    await expect(store.entries('b:')).resolves.toEqual([
      ['b:1', 'B:1'],
      ['b:10', 'B:10'],
      ['b:2', 'B:2'],
    ]);
    expect((await store.entries('')).map(([key]) => key)).toEqual(['a:1', 'b:1', 'b:10', 'b:2']);
    expect(store.size).toBe(4);
    await store.delete('a:1');
    await expect(store.get('a:1')).resolves.toBeUndefined();
    await store.clear();
    expect(store.raw.size).toBe(0);
  });
});

describe('openCache', () => {
  it('keeps only encrypted values and the wrapped cache key', async () => {
    const store = memoryStore();
    const cache = await openCache(store, vmk);
    await cache.put('item:a', { id: 'a', secret: 'hunter2' });
    expect([...store.raw.keys()]).toEqual(['meta:cacheKey', 'item:a']);
    expect(store.raw.get('item:a')).not.toContain('hunter2');
    await expect(cache.get('item:a')).resolves.toEqual({ id: 'a', secret: 'hunter2' });
    // A second opening with the same master key reads what the first wrote.
    await expect((await openCache(store, vmk)).get('item:a')).resolves.toEqual({
      id: 'a',
      secret: 'hunter2',
    });
  });

  it('seals values put in one go each under its own key, as single puts are', async () => {
    const store = memoryStore();
    const records = Array.from({ length: 300 }, (_, index) => ({
      id: `i${index}`,
      secret: 'hunter2-secret',
    }));
    await (
      await openCache(store, vmk)
    ).putMany(records.map((record) => [`item:${record.id}`, record]));
    expect([...store.raw.values()].some((text) => text.includes('hunter2'))).toBe(false);
    // A later opening, with nothing remembered, reads every entry from its sealed text.
    const reopened = await openCache(store, vmk);
    await expect(reopened.list('item:')).resolves.toHaveLength(300);
    await expect(reopened.get('item:i7')).resolves.toEqual({ id: 'i7', secret: 'hunter2-secret' });
    store.raw.set('item:i8', store.raw.get('item:i7')!);
    await expect((await openCache(store, vmk)).get('item:i8')).resolves.toBeUndefined();
  });

  it('clears a store written under another master key', async () => {
    const store = memoryStore();
    await (await openCache(store, vmk)).put('item:a', 1);
    const wrapped = store.raw.get('meta:cacheKey');
    const other = await openCache(store, await randomKey());
    expect([...store.raw.keys()]).toEqual(['meta:cacheKey']);
    expect(store.raw.get('meta:cacheKey')).not.toBe(wrapped);
    await expect(other.get('item:a')).resolves.toBeUndefined();
  });

  it('drops a value copied to another key together with the cursor', async () => {
    const store = memoryStore();
    const cache = await openCache(store, vmk);
    await cache.put('meta:cursor', '42');
    await cache.put('item:a', { id: 'a' });
    await cache.put('item:b', { id: 'b' });
    store.raw.set('item:b', store.raw.get('item:a')!);
    await expect(cache.get('item:b')).resolves.toBeUndefined();
    expect([...store.raw.keys()]).toEqual(['meta:cacheKey', 'item:a']);
  });

  it('leaves damaged entries out of a listing and drops them', async () => {
    const store = memoryStore();
    const cache = await openCache(store, vmk);
    await cache.put('meta:cursor', '7');
    await cache.put('item:a', 'A');
    await cache.put('item:b', 'B');
    store.raw.set('item:a', 'v1.garbage.text');
    await expect(cache.list('item:')).resolves.toEqual([['item:b', 'B']]);
    expect(store.raw.has('item:a')).toBe(false);
    expect(store.raw.has('meta:cursor')).toBe(false);
  });

  it('reads an absent key as nothing without touching the cursor', async () => {
    const cache = await openCache(memoryStore(), vmk);
    await cache.put('meta:cursor', '3');
    await expect(cache.get('item:none')).resolves.toBeUndefined();
    await expect(cache.get('meta:cursor')).resolves.toBe('3');
  });

  it('lists the outbox in sequence order and resets to the cache key alone', async () => {
    const store = memoryStore();
    const cache = await openCache(store, vmk);
    for (const sequence of [9, 10, 1])
      await cache.put(`outbox:${String(sequence).padStart(12, '0')}`, sequence);
    expect((await cache.list('outbox:')).map(([, value]) => value)).toEqual([1, 9, 10]);
    await expect(cache.keys('outbox:')).resolves.toHaveLength(3);
    await cache.reset();
    expect([...store.raw.keys()]).toEqual(['meta:cacheKey']);
  });

  it('reads stamped entries as stamped, dropping damaged ones, and lets values go when asked', async () => {
    const store = memoryStore();
    const cache = await openCache(store, vmk);
    await cache.putMany([
      ['item:a', { id: 'a' }],
      ['item:b', { id: 'b' }],
      ['item:c', { id: 'c' }],
    ]);
    store.raw.set('item:c', store.raw.get('item:a')!);
    const stamped = await cache.stamps('item:');
    await cache.put('item:b', { id: 'b', version: 2 });
    const kept = await cache.get('item:a');
    await expect(cache.read(stamped)).resolves.toEqual([{ id: 'a' }, { id: 'b' }, undefined]);
    expect(store.raw.has('item:c')).toBe(false);
    await expect(cache.get('item:b')).resolves.toEqual({ id: 'b', version: 2 });
    // Kept values are shared with later readers until a read lets them go.
    await expect(cache.get('item:a')).resolves.toBe(kept);
    const [last] = await cache.read(stamped.slice(0, 1), { keep: false });
    expect(last).toBe(kept);
    const opened = await cache.get('item:a');
    expect(opened).toEqual(kept);
    expect(opened).not.toBe(kept);
    await cache.list('item:', { keep: false });
    await expect(cache.get('item:a')).resolves.not.toBe(opened);
  });

  it('stamps each entry anew whenever it is written, even with the same value', async () => {
    const cache = await openCache(memoryStore(), vmk);
    await cache.putMany([
      ['item:a', 1],
      ['item:b', 2],
    ]);
    const first = new Map(await cache.stamps('item:'));
    expect([...first.keys()]).toEqual(['item:a', 'item:b']);
    await cache.put('item:b', 2);
    const second = new Map(await cache.stamps('item:'));
    expect(second.get('item:a')).toBe(first.get('item:a'));
    expect(second.get('item:b')).not.toBe(first.get('item:b'));
  });

  it('gives a stored copy, not the object that was put', async () => {
    const cache = await openCache(memoryStore(), vmk);
    const value = { n: 1 };
    await cache.put('meta:prefs', value);
    value.n = 2;
    await expect(cache.get('meta:prefs')).resolves.toEqual({ n: 1 });
  });
});
