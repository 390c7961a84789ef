/** Where the cache keeps each kind of value. */
export const cacheKeys = {
  cacheKey: 'meta:cacheKey',
  cursor: 'meta:cursor',
  prefs: 'meta:prefs',
  /** The highest key version seen for each vault, folder and shared folder, by record key. */
  keyVersions: 'meta:keyVersions',
} as const;

export const cachePrefixes = {
  vault: 'vault:',
  folder: 'folder:',
  shared: 'shared:',
  item: 'item:',
  file: 'file:',
  outbox: 'outbox:',
} as const;

/** The prefixes of the records that synchronisation brings. */
export const syncedPrefixes = [
  cachePrefixes.vault,
  cachePrefixes.folder,
  cachePrefixes.shared,
  cachePrefixes.item,
  cachePrefixes.file,
] as const;
