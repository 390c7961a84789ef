import { ApiError, type ServiceClient } from '../core/api';
import type { Bytes } from '../core/crypto';
import { isNewerItem, type ItemValue } from '../core/items';
import { getReminder, itemFileIds, setReminder } from '../core/operations';
import type { DecryptedFolder, DecryptedItem, DecryptedVault, VaultClient } from '../core/vault';
import { backupJson, type BackupFile } from '../vault/exportVault';

/** What a merge needs of the passwords client. */
export type MergeClient = Pick<
  VaultClient,
  'vaults' | 'folders' | 'items' | 'sync' | 'openUnit' | 'createFolder' | 'save'
>;

export interface DuplicateGroup {
  name: string;
  keep: DecryptedVault;
  extras: DecryptedVault[];
  /** Readable items per vault id. */
  counts: Record<string, number>;
}

export interface MergeResult {
  merged: number;
  moved: number;
  kept: string[];
  deleted: number;
}

export interface MergeOptions {
  /** Saves a vault's backup; answers where it was saved, or nothing when it was not. */
  backup(vault: DecryptedVault, record: BackupFile): Promise<string | undefined>;
  removeVault(vault: DecryptedVault): Promise<void>;
  /** Only the group of this name. */
  only?: string | null;
  /** Opens personal vaults that are closed; without it closed vaults stay closed. */
  vmk?: Bytes;
  /** Whether any of these folders is shared with somebody. */
  sharedOut?(folderIds: string[]): Promise<boolean>;
  /** Gives an item's copy the reminder of the original. */
  copyReminder?(fromItemId: string, toItemId: string): Promise<void>;
}

/** Service-backed hooks of a merge: outgoing shares and reminders. */
export const mergeServiceHooks = (
  http: ServiceClient,
): Pick<MergeOptions, 'sharedOut' | 'copyReminder'> => ({
  async sharedOut(folderIds) {
    for (const id of folderIds) {
      const { shares } = await http.get<{ shares: unknown[] }>(
        `/api/folders/${encodeURIComponent(id)}/shares`,
      );
      if (shares.length > 0) return true;
    }
    return false;
  },
  async copyReminder(fromItemId, toItemId) {
    const reminder = await getReminder(http, fromItemId);
    if (reminder) await setReminder(http, toItemId, reminder);
  },
});

const foldersOf = (client: MergeClient, vaultId: string): DecryptedFolder[] =>
  client.folders.filter((folder) => folder.via === 'vault' && folder.vaultId === vaultId);

const itemsIn = (client: MergeClient, folderIds: ReadonlySet<string>): DecryptedItem[] =>
  client.items().filter((item) => folderIds.has(item.folderId));

const readableItemsOf = (client: MergeClient, vaultId: string): DecryptedItem[] =>
  itemsIn(client, new Set(foldersOf(client, vaultId).map((folder) => folder.id))).filter(
    (item) => !item.error,
  );

/** Personal vaults sharing a name, the fullest of each group first. */
export function duplicateGroups(client: Pick<MergeClient, 'vaults' | 'folders' | 'items'>) {
  const byName = new Map<string, DecryptedVault[]>();
  for (const vault of client.vaults) {
    if (vault.kind !== 'personal' || vault.error || vault.name === '') continue;
    byName.set(vault.name, [...(byName.get(vault.name) ?? []), vault]);
  }
  const groups: DuplicateGroup[] = [];
  for (const [name, vaults] of byName) {
    if (vaults.length < 2) continue;
    const counts = Object.fromEntries(
      vaults.map((vault) => [vault.id, readableItemsOf(client as MergeClient, vault.id).length]),
    );
    const ordered = [...vaults].sort(
      (a, b) => counts[b.id]! - counts[a.id]! || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
    );
    groups.push({ name, keep: ordered[0]!, extras: ordered.slice(1), counts });
  }
  return groups;
}

/** Items count as the same copy when title and fields are the same. */
const copyKey = (value: ItemValue): string =>
  JSON.stringify([value.title, (value as { fields?: unknown }).fields ?? null]);

/** Parents before children. */
function topDown(folders: readonly DecryptedFolder[]): DecryptedFolder[] {
  const ids = new Set(folders.map((folder) => folder.id));
  const depth = (folder: DecryptedFolder, seen = new Set<string>()): number => {
    if (!folder.parentId || !ids.has(folder.parentId) || seen.has(folder.id)) return 0;
    seen.add(folder.id);
    return (
      1 +
      depth(
        folders.find((parent) => parent.id === folder.parentId)!,
        seen,
      )
    );
  };
  return [...folders].sort((a, b) => depth(a) - depth(b));
}

/** Why an extra vault must stay as it is, or null when it can be merged. */
async function reasonToKeep(
  client: MergeClient,
  keep: DecryptedVault,
  extra: DecryptedVault,
  options: MergeOptions,
): Promise<string | null> {
  const name = extra.name;
  if (!extra.key || !keep.key) return `${name}: a vault with its own password is closed`;
  const folders = foldersOf(client, extra.id);
  const items = itemsIn(client, new Set(folders.map((folder) => folder.id)));
  if (folders.some((folder) => folder.error) || items.some((item) => item.error))
    return `${name}: some of its content cannot be read`;
  if (items.some((item) => isNewerItem(item.value)))
    return `${name}: holds items from a newer version of Tessalock`;
  if (folders.some((folder) => folder.access !== 'write')) return `${name}: read-only content`;
  if (items.some((item) => itemFileIds(item.value).length > 0))
    return `${name}: has items with files`;
  if (options.sharedOut && (await options.sharedOut(folders.map((folder) => folder.id))))
    return `${name}: shared with other people`;
  return null;
}

/** Recreates the extra vault's folders in the kept one; gives extra folder id → kept folder id. */
async function mapFolders(
  client: MergeClient,
  keep: DecryptedVault,
  extra: DecryptedVault,
): Promise<Map<string, string>> {
  const mapped = new Map<string, string>();
  for (const folder of topDown(foldersOf(client, extra.id))) {
    const parentId = folder.parentId ? (mapped.get(folder.parentId) ?? null) : null;
    const same = foldersOf(client, keep.id).find(
      (candidate) =>
        !candidate.error &&
        candidate.name === folder.name &&
        candidate.kind === folder.kind &&
        (candidate.parentId ?? null) === parentId,
    );
    const id =
      same?.id ??
      (await client.createFolder({
        vaultId: keep.id,
        name: folder.name,
        kind: folder.kind,
        ...(parentId ? { parentId } : {}),
      }));
    mapped.set(folder.id, id);
  }
  return mapped;
}

/**
 * Merges each group of personal vaults sharing a name into its fullest
 * vault. A vault is deleted only after its backup was saved and every one of
 * its items was found copied; anything it holds that cannot be carried over
 * keeps it as it is, with a line in `kept`.
 */
export async function mergeDuplicateVaults(
  client: MergeClient,
  options: MergeOptions,
): Promise<MergeResult> {
  const { only = null } = options;
  const result: MergeResult = { merged: 0, moved: 0, kept: [], deleted: 0 };
  const chosen = () =>
    duplicateGroups(client).filter((group) => only === null || group.name === only);

  for (const group of chosen()) {
    for (const vault of [group.keep, ...group.extras]) {
      if (!vault.key && !vault.locked && options.vmk) {
        await client.openUnit(vault.id, { vmk: options.vmk }).catch(() => undefined);
      }
    }
  }
  await client.sync().catch(() => undefined);

  for (const group of chosen()) {
    const keep = group.keep;
    for (const extra of group.extras) {
      const reason = await reasonToKeep(client, keep, extra, options);
      if (reason) {
        result.kept.push(reason);
        continue;
      }
      const savedAt = await options.backup(extra, backupJson(client, extra));
      if (!savedAt) {
        result.kept.push(`${extra.name}: the backup file was not saved`);
        continue;
      }

      const mapped = await mapFolders(client, keep, extra);
      const originals = readableItemsOf(client, extra.id);
      const copyIn = (folderId: string, value: ItemValue, settled: boolean) =>
        client
          .items()
          .find(
            (item) =>
              item.folderId === folderId &&
              !item.error &&
              (!settled || !item.pending) &&
              copyKey(item.value) === copyKey(value),
          );
      for (const item of originals) {
        const target = mapped.get(item.folderId)!;
        // A copy left by an earlier run that stopped half-way is not made twice.
        const earlier = copyIn(target, item.value, false);
        if (earlier) continue;
        await client.save({ folderId: target, value: item.value });
        result.moved += 1;
      }

      const run = await client.sync();
      if (!run.online) throw new ApiError(0, 'offline');
      const missing = originals.filter(
        (item) => !copyIn(mapped.get(item.folderId)!, item.value, true),
      ).length;
      if (missing > 0) {
        result.kept.push(`${extra.name}: ${missing} items did not copy; nothing deleted`);
        continue;
      }
      if (options.copyReminder) {
        for (const item of originals) {
          const copy = copyIn(mapped.get(item.folderId)!, item.value, true)!;
          await options.copyReminder(item.id, copy.id);
        }
      }
      await options.removeVault(extra);
      result.deleted += 1;
      result.merged += 1;
    }
  }
  await client.sync().catch(() => undefined);
  return result;
}
