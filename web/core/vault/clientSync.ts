import { ApiError, isOffline, type ServiceClient } from '../api';
import { cacheKeys, cachePrefixes, type Cache } from '../cache';
import {
  flushOutbox,
  syncOnce,
  type FlushResult,
  type FolderKey,
  type FolderRecord,
  type VaultRecord,
} from '../sync';
import type { ClientView } from './clientView';
import { decryptRecords, loadRecords, type ViewKeys } from './view';

export interface SyncRun {
  online: boolean;
  sent: number;
  conflicts: FlushResult['conflicts'];
  failed: FlushResult['failed'];
}

export interface ClientSyncOptions {
  http: ServiceClient;
  cache: Cache;
  keys: ViewKeys;
  view: ClientView;
  /** Reads the sealed preferences from the service. */
  readPrefs: () => Promise<unknown>;
  newId: () => string;
  now: () => number;
  /** Called with a pass's flush result when anything was sent, copied or refused. */
  onFlush?: (result: FlushResult) => void;
  changed: () => void;
}

/**
 * Synchronisation runs: fetch the changes, read the preferences when they
 * moved, send the outbox, then rebuild the view. Calls made during a run share
 * it and ask it for one more pass. Getting no answer leaves the client offline;
 * the run fails with it only while nothing was ever synchronised.
 */
export function createClientSync({
  http,
  cache,
  keys,
  view,
  readPrefs,
  newId,
  now,
  onFlush,
  changed,
}: ClientSyncOptions) {
  let prefsStale = true;
  let online = true;
  let failure: unknown = null;

  /** The folder with its key for the outbox: from the view, else from every unit, else "vault_closed" when a vault password is missing. */
  async function getFolder(folderId: string): Promise<FolderKey | undefined> {
    const shown = view.folderById(folderId);
    if (shown?.key) return shown;
    const everything = await decryptRecords(await loadRecords(cache, { items: false }), keys, {
      items: false,
    });
    const found = everything.folders.find((folder) => folder.id === folderId && folder.key);
    if (found) return found;
    const record = await cache.get<FolderRecord>(cachePrefixes.folder + folderId);
    const vault = record && (await cache.get<VaultRecord>(cachePrefixes.vault + record.vaultId));
    if (vault?.locked) throw new ApiError(423, 'vault_closed');
    return undefined;
  }

  /** Whether the cache holds a whole synchronised state (its cursor is written last). */
  const synced = async (): Promise<boolean> =>
    (await cache.get<string>(cacheKeys.cursor)) !== undefined;

  const syncStep = async (): Promise<void> => {
    if ((await syncOnce(http, cache)).prefs) prefsStale = true;
  };

  const finishPass = async (): Promise<void> => {
    await view.build();
    await view.readPending();
    changed();
  };

  async function pass(totals: SyncRun): Promise<void> {
    try {
      await syncStep();
      if (prefsStale) {
        try {
          await readPrefs();
          prefsStale = false;
        } catch {
          // They stay stale and are read at the next pass.
        }
      }
      // The outbox takes its folders from the view; with nothing queued, the
      // pass builds the view once, at its end.
      if ((await cache.keys(cachePrefixes.outbox)).length > 0) await view.build();
      const refresh = async () => {
        await syncStep();
        await view.build();
      };
      const result = await flushOutbox({ http, cache, getFolder, refresh, newId, now });
      totals.sent += result.sent;
      totals.conflicts.push(...result.conflicts);
      totals.failed.push(...result.failed);
      if (result.sent || result.conflicts.length || result.failed.length) onFlush?.(result);
      if (result.sent > 0) await syncStep();
      online = !isOffline(result.stopped);
      failure = online ? null : result.stopped;
    } catch (error) {
      failure = error;
      if (isOffline(error)) online = false;
      // Offline is quiet only while the cache holds what an earlier run brought:
      // without it the view is empty or partial and must not pass for the vault.
      if (!isOffline(error) || !(await synced())) {
        await finishPass();
        throw error;
      }
    }
    totals.online = online;
    await finishPass();
  }

  let running: Promise<SyncRun> | undefined;
  let again = false;

  async function run(): Promise<SyncRun> {
    const totals: SyncRun = { online: true, sent: 0, conflicts: [], failed: [] };
    do {
      again = false;
      await pass(totals);
    } while (again);
    return totals;
  }

  /** One synchronisation run; a call during a run asks it for one more pass and shares its result. */
  function sync(): Promise<SyncRun> {
    if (running) {
      again = true;
      return running;
    }
    const started = run().finally(() => {
      running = undefined;
    });
    running = started;
    return started;
  }

  return {
    sync,
    synced,
    /** Starts a run whose failure is left to the next one. */
    syncLater: (): void => void sync().catch(() => undefined),
    /** False after a run that got no answer, until one gets an answer again. */
    get online(): boolean {
      return online;
    },
    /** What made the last run fail (no answer, or one that was refused); null after a run that went through. */
    get failure(): unknown {
      return failure;
    },
  };
}

export type ClientSync = ReturnType<typeof createClientSync>;
