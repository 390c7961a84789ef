import { ApiError, isOffline, type ServiceClient } from '../api';
import { cacheKeys, cachePrefixes, openCache, type RawStore } from '../cache';
import {
  CryptoError,
  encryptVaultName,
  newFolderKey,
  newVaultKey,
  unlockVaultKey,
  type BoxKeyPair,
  type Bytes,
  type KdfOptions,
} from '../crypto';
import { isCurrentItem, isNewerItem, normaliseItem } from '../items';
import { createUnitLocks, type LockSnapshot, type OpenAnswer, type UnitProof } from '../locks';
import {
  defaultLockMinutes,
  fetchPrefs,
  isUnreadablePrefs,
  storePrefs,
  type Prefs,
} from '../prefs';
import {
  enqueueOutbox,
  flushOutbox,
  readOutbox,
  syncOnce,
  type FlushResult,
  type FolderKey,
  type FolderRecord,
  type VaultRecord,
} from '../sync';
import { rankMatches, type RankedMatch } from '../urls';
import {
  filterItems,
  mergeItems,
  pendingChanges,
  unitOfFolder,
  type PendingChanges,
} from './itemList';
import {
  SHARED_UNIT,
  decryptRecords,
  loadRecords,
  type DecryptedFolder,
  type DecryptedItem,
  type DecryptedVault,
  type ItemMemo,
  type Unit,
  type VaultView,
} from './view';

/** Limits a client to "shared" and the personal vaults of these names. */
export interface VaultScope {
  vaultName: string;
  alsoVaults?: readonly string[];
}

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

export interface SyncRun {
  online: boolean;
  sent: number;
  conflicts: FlushResult['conflicts'];
  failed: FlushResult['failed'];
}

export interface NamedUnit extends Unit {
  /** The vault's name; "" for "shared". */
  name: string;
}

export interface OpenUnitProof {
  vmk?: Bytes;
  password?: string;
}

export interface NewFolder {
  vaultId?: string;
  name: string;
  parentId?: string;
  kind?: 'folder' | 'list';
}

const MAX_FOLDER_NAME = 200;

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
  const memo: ItemMemo = new Map();

  let view: VaultView = { units: [], vaults: [], folders: [], items: [] };
  let units: NamedUnit[] = [];
  let allUnitIds: string[] = [];
  let pending: PendingChanges = new Map();
  let merged: DecryptedItem[] | undefined;
  let firstBuild = true;
  let allClosedArmed = true;
  let prefsStale = true;
  let online = true;

  const inScope = (unit: Unit, name: string): boolean =>
    !scope ||
    unit.id === SHARED_UNIT ||
    (unit.kind === 'personal' &&
      (name === scope.vaultName || (scope.alsoVaults ?? []).includes(name)));

  async function buildNow(): Promise<void> {
    const records = await loadRecords(cache);
    const probe = await decryptRecords(records, keys, { isOpen: () => false, items: false });
    allUnitIds = probe.units.map((unit) => unit.id);
    const names = new Map(probe.vaults.map((vault) => [vault.id, vault.name]));
    const scoped = probe.units.filter((unit) => inScope(unit, names.get(unit.id) ?? ''));
    locks.setUnits(
      scoped.map(({ closed: _closed, ...unit }) => unit),
      firstBuild ? { initial: true, ...(restore ? { restore } : {}) } : {},
    );
    for (const unit of scoped)
      if (unit.locked && locks.isOpen(unit.id) && !vaultKeys.has(unit.id)) locks.close(unit.id);
    for (const id of [...vaultKeys.keys()]) if (!locks.isOpen(id)) vaultKeys.delete(id);
    if (scoped.length > 0) firstBuild = false;

    const openIds = locks.openIds();
    if (openIds.size > 0) allClosedArmed = true;
    else if (scoped.length > 0 && allClosedArmed) {
      allClosedArmed = false;
      setTimeout(() => onAllClosed?.(), 0);
    }
    const next = await decryptRecords(records, keys, { isOpen: (id) => openIds.has(id), memo });
    const scopedIds = new Set(scoped.map((unit) => unit.id));
    const shownIds = new Set(next.items.map((item) => item.id));
    for (const id of memo.keys()) if (!shownIds.has(id)) memo.delete(id);
    view = { ...next, vaults: next.vaults.filter((vault) => scopedIds.has(vault.id)) };
    units = scoped.map((unit) => ({
      ...unit,
      closed: !openIds.has(unit.id),
      name: names.get(unit.id) ?? '',
    }));
    merged = undefined;
  }

  // Builds run one after another, so that a slower, older one never replaces a newer view.
  let building: Promise<void> = Promise.resolve();
  const build = (): Promise<void> => {
    const next = building.then(buildNow);
    building = next.catch(() => undefined);
    return next;
  };

  const readPending = async (): Promise<void> => {
    pending = pendingChanges(await readOutbox(cache));
    merged = undefined;
  };

  const items = (): DecryptedItem[] => (merged ??= mergeItems(view, pending, locks.isOpen));
  const folderById = (id: string | undefined): DecryptedFolder | undefined =>
    view.folders.find((folder) => folder.id === id);
  const touchFolder = (folderId: string): void => {
    const folder = folderById(folderId);
    if (folder) locks.touch(unitOfFolder(folder));
  };
  const touchItems = (shown: readonly DecryptedItem[]): void => {
    for (const folderId of new Set(shown.map((item) => item.folderId))) touchFolder(folderId);
  };
  const changed = (): void => onChange?.();

  /** Items whose addresses match the page, best first, each with its tier. */
  function matchTiers(pageUrl: string): RankedMatch<DecryptedItem>[] {
    const ranked = rankMatches(items(), pageUrl);
    touchItems(ranked.map((match) => match.it));
    return ranked;
  }

  /** The folder with its key for the outbox: from the view, else from every unit, else "vault_closed" when a vault password is missing. */
  async function getFolder(folderId: string): Promise<FolderKey | undefined> {
    const shown = folderById(folderId);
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

  async function readPrefs(): Promise<Prefs> {
    const prefs = await fetchPrefs(http, vmk);
    locks.setPrefs(prefs);
    await cache.put(cacheKeys.prefs, prefs);
    return prefs;
  }

  const syncStep = async (): Promise<void> => {
    if ((await syncOnce(http, cache)).prefs) prefsStale = true;
  };

  const finishPass = async (): Promise<void> => {
    await build();
    await readPending();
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
      await build();
      const refresh = async () => {
        await syncStep();
        await build();
      };
      const result = await flushOutbox({ http, cache, getFolder, refresh, newId, now });
      totals.sent += result.sent;
      totals.conflicts.push(...result.conflicts);
      totals.failed.push(...result.failed);
      if (result.sent || result.conflicts.length || result.failed.length) onFlush?.(result);
      if (result.sent > 0) await syncStep();
      online = !isOffline(result.stopped);
    } catch (error) {
      if (!isOffline(error)) {
        await finishPass();
        throw error;
      }
      online = false;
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

  const syncLater = (): void => void sync().catch(() => undefined);

  async function afterUnitChange(): Promise<void> {
    await build();
    changed();
  }

  async function createFolder({
    vaultId,
    name,
    parentId,
    kind = 'list',
  }: NewFolder): Promise<string> {
    const trimmed = name.trim();
    if (trimmed === '' || trimmed.length > MAX_FOLDER_NAME) throw new ApiError(400, 'bad_request');
    let targetVaultId = vaultId;
    if (parentId !== undefined) {
      const parent = folderById(parentId);
      if (!parent || parent.via !== 'vault' || parent.error || !parent.key)
        throw new ApiError(404, 'not_found');
      targetVaultId = parent.vaultId!;
    }
    const vault = view.vaults.find((candidate) => candidate.id === targetVaultId);
    if (!vault?.key || vault.error) throw new ApiError(404, 'not_found');
    if (vault.kind !== 'personal' && vault.role !== 'owner') throw new ApiError(403, 'read_only');
    locks.touch(vault.id);
    const id = newId();
    const { wrappedFolderKey, encryptedName } = await newFolderKey(
      vault.key,
      id,
      trimmed,
      kind === 'folder' ? 'folder' : 'list',
    );
    await http.post(`/api/vaults/${encodeURIComponent(vault.id)}/folders`, {
      id,
      wrappedFolderKey,
      encryptedName,
      vaultKeyVersion: vault.keyVersion,
      ...(parentId !== undefined ? { parentId } : {}),
    });
    await sync();
    return id;
  }

  const readablePersonal = (name: string): DecryptedVault | undefined =>
    view.vaults.find(
      (vault) => vault.kind === 'personal' && vault.name === name && vault.key && !vault.error,
    );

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
      synced ? allUnitIds : undefined,
    );
    locks.setPrefs(stored);
    await cache.put(cacheKeys.prefs, stored);
    changed();
    return stored;
  }

  await build();
  await readPending();

  return {
    sync,
    get online(): boolean {
      return online;
    },
    get vaults(): readonly DecryptedVault[] {
      return view.vaults;
    },
    get folders(): readonly DecryptedFolder[] {
      return view.folders;
    },
    items,
    item(id: string): DecryptedItem | undefined {
      const found = items().find((item) => item.id === id);
      if (found) touchFolder(found.folderId);
      return found;
    },
    search(text: string, { touch = true }: { touch?: boolean } = {}): DecryptedItem[] {
      const found = filterItems(items(), text);
      if (touch && text.trim() !== '') touchItems(found);
      return found;
    },
    match: (pageUrl: string): DecryptedItem[] => matchTiers(pageUrl).map((ranked) => ranked.it),
    matchTiers,
    get units(): readonly NamedUnit[] {
      return units;
    },
    locks,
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
    savePrefs,

    async openUnit(id: string, proof: OpenUnitProof): Promise<OpenAnswer> {
      const record = units.some((unit) => unit.id === id)
        ? await cache.get<VaultRecord>(cachePrefixes.vault + id)
        : undefined;
      let checked: UnitProof = { ...(proof.vmk ? { vmk: proof.vmk } : {}) };
      if (record?.locked) {
        checked = {};
        if (typeof proof.password === 'string') {
          try {
            const vaultKey = await unlockVaultKey(
              record.keyWrapped,
              record.lockKdf!,
              proof.password,
              kdfOptions,
            );
            vaultKeys.set(id, vaultKey);
            checked = { vaultKey };
          } catch (error) {
            if (!(error instanceof CryptoError && error.code === 'UNWRAP_FAILED')) throw error;
            checked = { wrongPassword: true };
          }
        }
      }
      const answer = locks.open(id, checked);
      if (answer.ok) {
        allClosedArmed = true;
        await afterUnitChange();
      } else if (answer.lockAll) {
        vaultKeys.clear();
        allClosedArmed = true;
        await afterUnitChange();
      }
      return answer;
    },
    vaultKey: (vaultId: string): Bytes | undefined => vaultKeys.get(vaultId),
    async closeUnit(id: string): Promise<void> {
      locks.close(id);
      vaultKeys.delete(id);
      await afterUnitChange();
    },
    async lockTick(): Promise<{ closed: string[]; allClosed: boolean }> {
      const ticked = locks.tick();
      if (ticked.closed.length > 0) {
        for (const id of ticked.closed) vaultKeys.delete(id);
        await afterUnitChange();
      }
      return ticked;
    },

    /** Queues a change of an item and starts a synchronisation; gives the item id. */
    async save({
      id,
      folderId,
      value,
    }: {
      id?: string;
      folderId?: string;
      value: unknown;
    }): Promise<string> {
      const itemId = id ?? newId();
      const shown = id === undefined ? undefined : items().find((item) => item.id === id);
      const folder = folderById(folderId ?? shown?.folderId);
      if (folder) locks.touch(unitOfFolder(folder));
      if (!folder) throw new ApiError(404, 'not_found');
      if (folder.access === 'read') throw new ApiError(403, 'read_only');
      const normalised = normaliseItem(value);
      if ((shown && isNewerItem(shown.value)) || isNewerItem(normalised))
        throw new ApiError(409, 'newer_item');
      const base = view.items.find((item) => item.id === itemId);
      await enqueueOutbox(cache, {
        op: 'put',
        itemId,
        folderId: folder.id,
        value: isCurrentItem(normalised)
          ? { ...normalised, updatedAt: new Date(now()).toISOString() }
          : normalised,
        baseVersion: base?.version ?? 0,
        ...(base && !base.error ? { baseValue: base.value } : {}),
      });
      await readPending();
      changed();
      syncLater();
      return itemId;
    },
    /** Queues the deletion of an item and starts a synchronisation. */
    async remove(id: string): Promise<void> {
      const shown =
        items().find((item) => item.id === id) ?? view.items.find((item) => item.id === id);
      if (shown) {
        touchFolder(shown.folderId);
        if (folderById(shown.folderId)?.access === 'read') throw new ApiError(403, 'read_only');
      }
      await enqueueOutbox(cache, { op: 'delete', itemId: id });
      await readPending();
      changed();
      syncLater();
    },
    get pendingCount(): number {
      return pending.size;
    },

    createFolder,
    async deleteFolder(id: string): Promise<void> {
      try {
        await http.del(`/api/folders/${encodeURIComponent(id)}`);
      } catch (error) {
        if (!(error instanceof ApiError && error.status === 404)) throw error;
      }
      await sync();
    },
    /** The top folder of that name in the personal vault of that name, both made when missing. */
    async ensureBaseList(name: string): Promise<string> {
      let vault = readablePersonal(name);
      if (!vault) {
        await sync().catch(() => undefined);
        vault = readablePersonal(name);
      }
      // A vault of that name that is closed or out of reach is never made a second time.
      if (
        !vault &&
        view.vaults.some((candidate) => candidate.kind === 'personal' && candidate.name === name)
      ) {
        throw new ApiError(423, 'vault_closed');
      }
      if (!vault) {
        const id = newId();
        const { vaultKey, wrappedVaultKey } = await newVaultKey(vmk);
        const encryptedName = await encryptVaultName(vaultKey, id, name);
        await http.post('/api/vaults', {
          id,
          kind: 'personal',
          encryptedName,
          keyWrapped: wrappedVaultKey,
        });
        await sync();
        vault = view.vaults.find((candidate) => candidate.id === id && candidate.key);
        if (!vault) throw new ApiError(409, 'not_ready');
      }
      const top = view.folders.find(
        (folder) =>
          folder.vaultId === vault.id &&
          folder.parentId === null &&
          folder.name === name &&
          folder.key &&
          !folder.error,
      );
      return top?.id ?? createFolder({ vaultId: vault.id, name });
    },

    /** Clears the store, cache key included. */
    wipe: (): Promise<void> => store.clear(),
  };
}

export type VaultClient = Awaited<ReturnType<typeof createVaultClient>>;
