import { normaliseItem } from '../items';
import type { OutboxEntry, OutboxPut } from '../sync';
import { searchTextOf, searchWanted } from './searchIndex';
import {
  SHARED_UNIT,
  type DecryptedFolder,
  type DecryptedItem,
  type DecryptedVault,
  type VaultView,
} from './view';

/** The last queued change of each item. */
export type PendingChanges = ReadonlyMap<string, OutboxEntry>;

export function pendingChanges(entries: readonly OutboxEntry[]): Map<string, OutboxEntry> {
  return new Map(entries.map((entry) => [entry.itemId, entry]));
}

/** The unit a folder opens and closes with. */
export const unitOfFolder = (folder: Pick<DecryptedFolder, 'vaultId'>): string =>
  folder.vaultId ?? SHARED_UNIT;

/**
 * The view's items with the outbox's changes laid over them: deleted ones left
 * out, changed ones shown with their queued value and marked pending.
 */
export function mergeItems(
  view: VaultView,
  pending: PendingChanges,
  isUnitOpen: (unitId: string) => boolean,
): DecryptedItem[] {
  const folderOpen = new Set(
    view.folders.filter((folder) => isUnitOpen(unitOfFolder(folder))).map((folder) => folder.id),
  );
  const shown = view.items.filter(
    (item) => folderOpen.has(item.folderId) && pending.get(item.id)?.op !== 'delete',
  );
  const puts: [string, OutboxPut][] = [];
  for (const [id, entry] of pending)
    if (entry.op === 'put' && folderOpen.has(entry.folderId)) puts.push([id, entry]);
  if (puts.length === 0) return shown;
  // A queued value takes its item's place, or comes last when the item is new.
  const merged = new Map(shown.map((item) => [item.id, item]));
  const versions = new Map(view.items.map((item) => [item.id, item.version]));
  for (const [id, entry] of puts) {
    merged.set(id, {
      id,
      folderId: entry.folderId,
      version: versions.get(id) ?? 0,
      value: normaliseItem(entry.value),
      pending: true,
    });
  }
  return [...merged.values()];
}

/** Items whose title, username or any address contains the text (trimmed, any case); every item for an empty text. */
export function filterItems<T extends DecryptedItem>(items: readonly T[], text: string): T[] {
  const wanted = searchWanted(text);
  if (wanted === '') return [...items];
  return items.filter((item) => searchTextOf(item).includes(wanted));
}

/** True for a folder that came by a share or lies in a shared vault; false for other and unknown folders. */
export function isSharedFolder(
  { folders, vaults }: { folders: readonly DecryptedFolder[]; vaults: readonly DecryptedVault[] },
  folderId: string,
): boolean {
  const folder = folders.find((candidate) => candidate.id === folderId);
  if (!folder) return false;
  if (folder.via === 'share') return true;
  return vaults.find((vault) => vault.id === folder.vaultId)?.kind === 'shared';
}
