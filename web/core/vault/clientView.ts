import { cachePrefixes, type Cache } from '../cache';
import type { Bytes } from '../crypto';
import { sameBytes } from '../crypto/encoding';
import type { ItemValue } from '../items';
import type { LockSnapshot, UnitLocks } from '../locks';
import { readOutbox } from '../sync';
import { rankMatches, type RankedMatch } from '../urls';
import { mergeItems, pendingChanges, unitOfFolder, type PendingChanges } from './itemList';
import { createSearchIndex, type SearchIndex, type SearchOrder } from './searchIndex';
import {
  SHARED_UNIT,
  decryptRecords,
  loadRecords,
  type DecryptedFolder,
  type DecryptedItem,
  type Unit,
  type VaultView,
  type ViewKeys,
} from './view';
import { hasSeal, viewItems, type ItemMemo } from './viewItems';

/** Limits a client to "shared" and the personal vaults of these names. */
export interface VaultScope {
  vaultName: string;
  alsoVaults?: readonly string[];
}

export interface NamedUnit extends Unit {
  /** The vault's name; "" for "shared". */
  name: string;
}

export interface ClientViewOptions {
  cache: Cache;
  locks: UnitLocks;
  keys: ViewKeys & { vaultKeys: Map<string, Bytes> };
  restore?: LockSnapshot;
  scope?: VaultScope;
  /** Called once each time every unit has become closed. */
  onAllClosed?: () => void;
}

/**
 * The decrypted view of the open units, rebuilt from the encrypted cache, with
 * the outbox's pending changes laid over it; search and page matching, which
 * count as use of the units they show.
 */
export function createClientView({
  cache,
  locks,
  keys,
  restore,
  scope,
  onAllClosed,
}: ClientViewOptions) {
  const { vaultKeys } = keys;
  const memo: ItemMemo = new Map();

  let view: VaultView = { units: [], vaults: [], folders: [], items: [] };
  let units: NamedUnit[] = [];
  let allUnitIds: string[] = [];
  let pending: PendingChanges = new Map();
  // The items with the pending changes laid over them, made searchable with the view.
  let indexed: SearchIndex = createSearchIndex([]);
  let firstBuild = true;
  let allClosedArmed = true;

  const inScope = (unit: Unit, name: string): boolean =>
    !scope ||
    unit.id === SHARED_UNIT ||
    (unit.kind === 'personal' &&
      (name === scope.vaultName || (scope.alsoVaults ?? []).includes(name)));

  async function buildNow(): Promise<void> {
    const records = await loadRecords(cache, { items: false });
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
    const next = await decryptRecords(records, keys, {
      isOpen: (id) => openIds.has(id),
      items: false,
    });
    next.items = await viewItems(cache, next.folders, memo);
    const scopedIds = new Set(scoped.map((unit) => unit.id));
    view = { ...next, vaults: next.vaults.filter((vault) => scopedIds.has(vault.id)) };
    units = scoped.map((unit) => ({
      ...unit,
      closed: !openIds.has(unit.id),
      name: names.get(unit.id) ?? '',
    }));
    reindex();
  }

  // Builds run one after another, so that a slower, older one never replaces a newer view.
  let building: Promise<void> = Promise.resolve();
  const build = (): Promise<void> => {
    const next = building.then(buildNow);
    building = next.catch(() => undefined);
    return next;
  };

  /** Lays the pending changes over a new view or the view over new pending changes. */
  function reindex(): void {
    indexed = createSearchIndex(mergeItems(view, pending, locks.isOpen), indexed);
  }
  const items = (): DecryptedItem[] => indexed.items;
  const folderById = (id: string | undefined): DecryptedFolder | undefined =>
    view.folders.find((folder) => folder.id === id);
  const touchFolder = (folderId: string): void => {
    const folder = folderById(folderId);
    if (folder) locks.touch(unitOfFolder(folder));
  };
  /** Marks the open units of these folders used; stops once every open unit is. */
  const touchFolders = (folderIds: Iterable<string>): void => {
    const openUnits = locks.openIds().size;
    const touched = new Set<string>();
    for (const folderId of folderIds) {
      if (touched.size === openUnits) break;
      const folder = folderById(folderId);
      if (folder && locks.isOpen(unitOfFolder(folder))) touched.add(unitOfFolder(folder));
    }
    for (const unitId of touched) locks.touch(unitId);
  };
  const touchItems = (shown: readonly DecryptedItem[]): void => touchFolders(foldersOf(shown));

  return {
    build,
    /** Reads the outbox again, for the pending changes laid over the view. */
    async readPending(): Promise<void> {
      pending = pendingChanges(await readOutbox(cache));
      reindex();
    },
    /** The next time every unit is closed is told again. */
    armAllClosed(): void {
      allClosedArmed = true;
    },
    get current(): VaultView {
      return view;
    },
    get units(): readonly NamedUnit[] {
      return units;
    },
    /** Every unit of the account, in scope or not, as of the last build. */
    get allUnitIds(): readonly string[] {
      return allUnitIds;
    },
    get pendingCount(): number {
      return pending.size;
    },
    items,
    folderById,
    touchFolder,
    /** The value the view decrypted from exactly this ciphertext of the item under this key, else undefined. */
    decryptedValue(id: string, ciphertext: string, key: Bytes): ItemValue | undefined {
      const known = memo.get(cachePrefixes.item + id);
      return known?.item &&
        !known.item.error &&
        known.key &&
        hasSeal(ciphertext, known.seal) &&
        sameBytes(known.key, key)
        ? known.item.value
        : undefined;
    },
    item(id: string): DecryptedItem | undefined {
      const found = items().find((item) => item.id === id);
      if (found) touchFolder(found.folderId);
      return found;
    },
    /**
     * Items whose title, username or any address contains the text (trimmed, any
     * case), in the view's order or, with `order: 'title'`, in title order.
     */
    search(
      text: string,
      { touch = true, order = 'view' }: { touch?: boolean; order?: SearchOrder } = {},
    ): DecryptedItem[] {
      const found = indexed.search(text, order);
      if (touch && text.trim() !== '') touchItems(found);
      return found;
    },
    /**
     * The matches of `search` one at a time, for a caller that needs only the
     * first few; the units of every match count as used all the same.
     */
    matching(text: string, { order = 'view' }: { order?: SearchOrder } = {}) {
      if (text.trim() !== '') touchItems(indexed.search(text));
      return indexed.matching(text, order);
    },
    /**
     * Marks the open units of these folders used: those of the matches of a
     * caller's own search, as `search` does for its matches.
     */
    touchFolders,
    /** Items whose addresses match the page, best first, each with its tier. */
    matchTiers(pageUrl: string): RankedMatch<DecryptedItem>[] {
      const ranked = rankMatches(items(), pageUrl);
      touchItems(ranked.map((match) => match.it));
      return ranked;
    },
  };
}

export type ClientView = ReturnType<typeof createClientView>;

/** The items' folders, each once, as they come: neighbours mostly share one. */
function* foldersOf(items: readonly DecryptedItem[]): Generator<string> {
  const seen = new Set<string>();
  let last: string | undefined;
  for (const item of items) {
    if (item.folderId === last || seen.has(item.folderId)) continue;
    seen.add((last = item.folderId));
    yield last;
  }
}
