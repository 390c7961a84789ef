import { ApiError, type ServiceClient } from '../api';
import { cacheKeys, type Cache } from '../cache';
import type { Bytes } from '../crypto';
import type { UnitLocks } from '../locks';
import { fetchPrefs, isUnreadablePrefs, storePrefs, type Prefs } from '../prefs';

export interface ClientPrefsOptions {
  http: ServiceClient;
  cache: Cache;
  vmk: Bytes;
  locks: UnitLocks;
  /** Every unit of the account as last seen. */
  allUnitIds: () => readonly string[];
  changed: () => void;
}

/** The sealed preferences: read from the service into the unit locks and the cache, and saved back. */
export function createClientPrefs({
  http,
  cache,
  vmk,
  locks,
  allUnitIds,
  changed,
}: ClientPrefsOptions) {
  async function readPrefs(): Promise<Prefs> {
    const prefs = await fetchPrefs(http, vmk);
    locks.setPrefs(prefs);
    await cache.put(cacheKeys.prefs, prefs);
    return prefs;
  }

  /** Stores the record; missing fill choices and pictures are taken from the service's current ones. */
  async function savePrefs(prefs: Pick<Prefs, 'v' | 'units'> & Partial<Prefs>): Promise<Prefs> {
    let maps: Pick<Prefs, 'fill' | 'art'> = locks.prefs;
    if (prefs.fill === undefined || prefs.art === undefined) {
      try {
        const current = await fetchPrefs(http, vmk);
        if (!isUnreadablePrefs(current)) maps = current;
      } catch {
        // The unit locks' own maps stand in.
      }
    }
    // Settings are dropped for units that are gone only when every unit is known: after a synchronisation, whatever the scope.
    const synced = (await cache.get(cacheKeys.cursor)) !== undefined;
    const stored = await storePrefs(
      http,
      vmk,
      { ...prefs, fill: prefs.fill ?? maps.fill, art: prefs.art ?? maps.art },
      synced ? allUnitIds() : undefined,
    );
    locks.setPrefs(stored);
    await cache.put(cacheKeys.prefs, stored);
    changed();
    return stored;
  }

  return {
    readPrefs,
    savePrefs,
    setPrefs(prefs: unknown): void {
      locks.setPrefs(prefs);
    },
    async loadPrefs(): Promise<Prefs> {
      const prefs = await readPrefs();
      changed();
      return prefs;
    },
    async setVaultArt(unitId: string, tileId?: string): Promise<Prefs> {
      const current = await fetchPrefs(http, vmk);
      if (isUnreadablePrefs(current)) throw new ApiError(409, 'prefs_unreadable');
      const art = { ...current.art };
      if (tileId === undefined) delete art[unitId];
      else art[unitId] = tileId;
      return savePrefs({ v: 1, units: current.units, fill: current.fill ?? {}, art });
    },
  };
}
