import { describe, expect, it } from 'vitest';
import { memoryStore } from '../cache';
import { syncedClient } from './testing';

describe('wipe', () => {
  it('clears the store, cache key included', async () => {
    const store = memoryStore();
    const { client } = await syncedClient({ store });
    expect(store.size).toBeGreaterThan(1);
    await client.wipe();
    expect(store.size).toBe(0);
  });
});

describe('the client', () => {
  it('offers one surface whichever part serves each member', async () => {
    const { client } = await syncedClient();
    expect(Object.keys(client).sort()).toEqual(
      [
        'sync',
        'online',
        'syncFailure',
        'vaults',
        'folders',
        'items',
        'item',
        'decryptedValue',
        'search',
        'matching',
        'touchFolders',
        'match',
        'matchTiers',
        'units',
        'locks',
        'setPrefs',
        'loadPrefs',
        'setVaultArt',
        'savePrefs',
        'openUnit',
        'vaultKey',
        'closeUnit',
        'lockTick',
        'save',
        'remove',
        'pendingCount',
        'createFolder',
        'deleteFolder',
        'ensureBaseList',
        'wipe',
      ].sort(),
    );
  });
});
