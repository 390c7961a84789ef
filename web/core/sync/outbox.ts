import { cachePrefixes, type Cache } from '../cache';

export interface OutboxPut {
  op: 'put';
  itemId: string;
  folderId: string;
  value: unknown;
  /** The item version the change was made on; 0 for a new item. */
  baseVersion: number;
  /** The item value the change was made on; absent for a new item or one that could not be read. */
  baseValue?: unknown;
}

export interface OutboxDelete {
  op: 'delete';
  itemId: string;
}

export type OutboxChange = OutboxPut | OutboxDelete;

/** A queued change; `rev` counts the edits made to it after it was queued. */
export type OutboxEntry = OutboxChange & { rev: number };

export type QueuedEntry = OutboxEntry & { key: string };

const SEQUENCE_DIGITS = 12;

export const outboxKey = (sequence: number): string =>
  cachePrefixes.outbox + String(sequence).padStart(SEQUENCE_DIGITS, '0');

const sequenceOf = (key: string): number => Number(key.slice(cachePrefixes.outbox.length));

// Every change of a cache's outbox runs alone, one after another: an append reads
// the last sequence and writes the next one, and settling reads an entry before
// deleting it; interleaved, two saves could take one sequence or an edit made
// meanwhile could be deleted.
const queues = new WeakMap<Cache, Promise<unknown>>();
// The key of the entry being sent, per cache.
const inFlight = new WeakMap<Cache, string>();

/** Runs `work` once every earlier change of this cache's outbox has finished. */
export function withOutbox<T>(cache: Cache, work: () => Promise<T>): Promise<T> {
  const run = (queues.get(cache) ?? Promise.resolve()).then(work);
  queues.set(
    cache,
    run.catch(() => undefined),
  );
  return run;
}

export function markInFlight(cache: Cache, key: string | undefined): void {
  if (key === undefined) inFlight.delete(cache);
  else inFlight.set(cache, key);
}

/** The entries in queue order, each with its key. */
export async function readOutbox(cache: Cache): Promise<QueuedEntry[]> {
  return (await cache.list<OutboxEntry>(cachePrefixes.outbox)).map(([key, entry]) => ({
    ...entry,
    key,
  }));
}

async function append(
  cache: Cache,
  queued: readonly QueuedEntry[],
  change: OutboxChange,
): Promise<void> {
  const last = queued.at(-1);
  const sequence = last ? sequenceOf(last.key) + 1 : 1;
  await cache.put(outboxKey(sequence), { ...change, rev: 0 });
}

/**
 * Queues a change. A put edits the item's queued put in place (keeping what it
 * was based on); a delete replaces everything queued for the item, and cancels
 * a new item that never reached the service.
 */
export function enqueueOutbox(cache: Cache, change: OutboxChange): Promise<void> {
  return withOutbox(cache, async () => {
    const queued = await readOutbox(cache);
    const sending = inFlight.get(cache);
    const own = queued.filter((entry) => entry.itemId === change.itemId);
    if (change.op === 'put') {
      const put = [...own].reverse().find((entry) => entry.op === 'put');
      if (put) {
        const { key, ...entry } = put;
        await cache.put(key, {
          ...entry,
          value: change.value,
          folderId: change.folderId,
          rev: entry.rev + 1,
        });
        return;
      }
      for (const entry of own)
        if (entry.op === 'delete' && entry.key !== sending) await cache.delete(entry.key);
      await append(cache, queued, change);
      return;
    }
    for (const entry of own) await cache.delete(entry.key);
    const neverSent = own.some(
      (entry) => entry.op === 'put' && entry.baseVersion === 0 && entry.key !== sending,
    );
    if (!neverSent) await append(cache, queued, change);
  });
}
