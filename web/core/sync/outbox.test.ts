import { beforeAll, describe, expect, it } from 'vitest';
import { memoryStore, openCache, type Cache } from '../cache';
import { randomKey, type Bytes } from '../crypto';
import { enqueueOutbox, outboxKey, readOutbox, type OutboxChange, type OutboxPut } from './outbox';

let vmk: Bytes;
beforeAll(async () => {
  vmk = await randomKey();
});

const put = (itemId: string, title: string, baseVersion = 3): OutboxPut => ({
  op: 'put',
  itemId,
  folderId: 'f1',
  value: { title },
  baseVersion,
  ...(baseVersion ? { baseValue: { title: 'base' } } : {}),
});
const del = (itemId: string): OutboxChange => ({ op: 'delete', itemId });

async function queued(changes: OutboxChange[]): Promise<Cache> {
  const cache = await openCache(memoryStore(), vmk);
  for (const change of changes) await enqueueOutbox(cache, change);
  return cache;
}

const summary = async (cache: Cache) =>
  (await readOutbox(cache)).map((entry) => [
    entry.key.slice(-2),
    entry.op,
    entry.itemId,
    entry.rev,
    entry.op === 'put' ? (entry.value as { title: string }).title : '',
  ]);

describe('enqueueOutbox', () => {
  it.each([
    [
      'two puts of one item: one entry with the second value',
      [put('a', 'one'), put('a', 'two')],
      [['01', 'put', 'a', 1, 'two']],
    ],
    ['a new item put and deleted: nothing', [put('a', 'new', 0), del('a')], []],
    [
      'an existing item put and deleted: one delete',
      [put('a', 'edit'), del('a')],
      [['02', 'delete', 'a', 0, '']],
    ],
    [
      'a delete then a put: the put alone',
      [del('a'), put('a', 'back')],
      [['02', 'put', 'a', 0, 'back']],
    ],
    [
      'changes of other items stay in order',
      [put('a', 'A'), put('b', 'B'), put('a', 'A2'), del('c')],
      [
        ['01', 'put', 'a', 1, 'A2'],
        ['02', 'put', 'b', 0, 'B'],
        ['03', 'delete', 'c', 0, ''],
      ],
    ],
  ])('%s', async (_, changes, expected) => {
    expect(await summary(await queued(changes))).toEqual(expected);
  });

  it('keeps what an edited entry was based on', async () => {
    const cache = await queued([
      put('a', 'one'),
      { ...put('a', 'two'), baseVersion: 9, baseValue: { title: 'other' }, folderId: 'f2' },
    ]);
    expect(await readOutbox(cache)).toEqual([
      {
        key: outboxKey(1),
        op: 'put',
        itemId: 'a',
        folderId: 'f2',
        value: { title: 'two' },
        baseVersion: 3,
        baseValue: { title: 'base' },
        rev: 1,
      },
    ]);
  });

  it('pads sequences to twelve digits so that ten comes after nine', async () => {
    const cache = await queued(Array.from({ length: 10 }, (_, index) => put(`i${index}`, 't')));
    expect((await readOutbox(cache)).map((entry) => entry.key)).toEqual(
      Array.from({ length: 10 }, (_, index) => outboxKey(index + 1)),
    );
    expect(outboxKey(10)).toBe('outbox:000000000010');
  });

  it('continues after the last sequence, leaving gaps', async () => {
    const cache = await queued([put('a', 'A'), put('b', 'B'), put('c', 'C')]);
    await cache.delete(outboxKey(1));
    await cache.delete(outboxKey(2));
    await enqueueOutbox(cache, put('d', 'D'));
    expect((await readOutbox(cache)).map((entry) => entry.key)).toEqual([
      outboxKey(3),
      outboxKey(4),
    ]);
  });

  it('gives changes queued at the same moment a sequence each', async () => {
    const cache = await openCache(memoryStore(), vmk);
    await Promise.all([
      enqueueOutbox(cache, put('a', 'A')),
      enqueueOutbox(cache, put('b', 'B')),
      enqueueOutbox(cache, put('a', 'A2')),
    ]);
    expect(await summary(cache)).toEqual([
      ['01', 'put', 'a', 1, 'A2'],
      ['02', 'put', 'b', 0, 'B'],
    ]);
  });
});
