import type { ServiceClient } from '../api';
import { cacheKeys, openCache, type RawStore } from '../cache';
import type { BoxKeyPair, Bytes, KdfOptions } from '../crypto';
import { createUnitLocks, type LockSnapshot } from '../locks';
import { defaultLockMinutes } from '../prefs';
import type { FlushResult } from '../sync';
import { createClientChanges } from './clientChanges';
import { createClientFolders } from './clientFolders';
import { createClientPrefs } from './clientPrefs';
import { createClientSync } from './clientSync';
import { createClientUnits } from './clientUnits';
import { createClientView, type NamedUnit, type VaultScope } from './clientView';
import type { DecryptedFolder, DecryptedItem, DecryptedVault } from './view';

export type { NewFolder } from './clientFolders';
export type { SyncRun } from './clientSync';
export type { OpenUnitProof } from './clientUnits';
export type { NamedUnit, VaultScope } from './clientView';

export interface VaultClientOptions {
  http: ServiceClient;
  store: RawStore;
  vmk: Bytes;
  keyPair: BoxKeyPair;
  /** New item, folder and vault ids; random UUIDs by default. */
  newId?: () => string;
  /** Milliseconds since the epoch. */
  now?: () => number;
  /** Called whenever the decrypted view or the outbox changed. */
  onChange?: () => void;
  /** Called with a pass's flush result when anything was sent, copied or refused. */
  onFlush?: (result: FlushResult) => void;
  /** Lock time of units without their own setting, in minutes. */
  lockMinutes?: number;
  /** Preferences to start with; the cached ones by default. */
  prefs?: unknown;
  restore?: LockSnapshot;
  /** Called once each time every unit has become closed. */
  onAllClosed?: () => void;
  /** Vault id → key of vaults with a vault password, shared with the caller's session. */
  vaultKeys?: Map<string, Bytes>;
  scope?: VaultScope;
  /** Units never close by time and open without proof. */
  alwaysOpen?: boolean;
  /** Options of the vault-password key derivation. */
  kdfOptions?: KdfOptions;
}

/**
 * The long-lived client of a signed-in, unlocked session: the encrypted cache,
 * synchronisation and the outbox, the decrypted view of the open units, unit
 * locks and the sealed preferences. Creating it does not synchronise.
 */
export async function createVaultClient(options: VaultClientOptions) {
  const { http, store, vmk, keyPair, onChange, onFlush, onAllClosed, restore, scope, kdfOptions } =
    options;
  const {
    newId = () => crypto.randomUUID(),
    now = Date.now,
    vaultKeys = new Map<string, Bytes>(),
    alwaysOpen = false,
  } = options;
  const cache = await openCache(store, vmk);
  const locks = createUnitLocks({
    vmk,
    now,
    defaultMinutes: options.lockMinutes ?? defaultLockMinutes,
    always: alwaysOpen,
  });
  locks.setPrefs(options.prefs ?? (await cache.get(cacheKeys.prefs)));
  const keys = { vmk, keyPair, vaultKeys };
  const changed = (): void => onChange?.();

  const view = createClientView({ cache, locks, keys, restore, scope, onAllClosed });
  const prefs = createClientPrefs({
    http,
    cache,
    vmk,
    locks,
    allUnitIds: () => view.allUnitIds,
    changed,
  });
  const runs = createClientSync({
    http,
    cache,
    keys,
    view,
    readPrefs: prefs.readPrefs,
    newId,
    now,
    onFlush,
    changed,
  });
  const { sync, syncLater } = runs;
  const unitsOf = createClientUnits({ cache, view, locks, vaultKeys, kdfOptions, changed });
  const changes = createClientChanges({ cache, view, locks, newId, now, syncLater, changed });
  const folders = createClientFolders({ http, vmk, view, locks, newId, sync, synced: runs.synced });

  await view.build();
  await view.readPending();

  return {
    sync,
    get online(): boolean {
      return runs.online;
    },
    get syncFailure(): unknown {
      return runs.failure;
    },
    get vaults(): readonly DecryptedVault[] {
      return view.current.vaults;
    },
    get folders(): readonly DecryptedFolder[] {
      return view.current.folders;
    },
    items: view.items,
    item: view.item,
    /** The value the view holds for exactly this ciphertext of the item, shared: never change it. */
    decryptedValue: view.decryptedValue,
    search: view.search,
    matching: view.matching,
    touchFolders: view.touchFolders,
    match: (pageUrl: string): DecryptedItem[] =>
      view.matchTiers(pageUrl).map((ranked) => ranked.it),
    matchTiers: view.matchTiers,
    get units(): readonly NamedUnit[] {
      return view.units;
    },
    locks,
    setPrefs: prefs.setPrefs,
    loadPrefs: prefs.loadPrefs,
    setVaultArt: prefs.setVaultArt,
    savePrefs: prefs.savePrefs,

    openUnit: unitsOf.openUnit,
    vaultKey: unitsOf.vaultKey,
    closeUnit: unitsOf.closeUnit,
    lockTick: unitsOf.lockTick,

    save: changes.save,
    remove: changes.remove,
    get pendingCount(): number {
      return view.pendingCount;
    },

    createFolder: folders.createFolder,
    deleteFolder: folders.deleteFolder,
    ensureBaseList: folders.ensureBaseList,

    /** Clears the store, cache key included. */
    wipe: (): Promise<void> => store.clear(),
  };
}

export type VaultClient = Awaited<ReturnType<typeof createVaultClient>>;
