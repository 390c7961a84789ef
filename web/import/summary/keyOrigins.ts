/** Maps in the index: enough that none grows large. */
const shardCount = 256;

/**
 * Where each duplicate key was first seen. Kept in many small maps: one map of a large file's
 * keys would copy them all at once each time it grows, keeping the page for a long while.
 */
export class KeyOrigins<Origin> {
  private readonly shards = Array.from({ length: shardCount }, () => new Map<string, Origin>());

  private shardOf(key: string): Map<string, Origin> {
    let hash = 0;
    for (let index = 0; index < key.length; index++) {
      hash = (Math.imul(hash, 31) + key.charCodeAt(index)) | 0;
    }
    return this.shards[hash & (shardCount - 1)]!;
  }

  get(key: string): Origin | undefined {
    return this.shardOf(key).get(key);
  }

  /** Keeps the first origin of a key. */
  remember(key: string, origin: Origin): void {
    const shard = this.shardOf(key);
    if (!shard.has(key)) shard.set(key, origin);
  }
}
