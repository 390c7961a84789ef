export { memoryStore, type MemoryStore, type RawStore } from './rawStore';
export { openCache, type Cache } from './cache';
export { cacheKeys, cachePrefixes, syncedPrefixes } from './cacheKeys';
