export { memoryStore, type MemoryStore, type RawStore } from './rawStore';
export { openCache, type Cache, type ReadOptions, type Stamp } from './cache';
export { cacheKeys, cachePrefixes, syncedPrefixes } from './cacheKeys';
