import { downloadBytes } from '../pageKit/downloadBytes';
import type { ServiceClient } from '../core/api';
import { exportInheritedVault, type ExportFile } from '../core/emergency';
import type { OpsVault } from '../core/operations';
import type { ItemValue } from '../core/items';
import type { VaultClient } from '../core/vault';

type Save = (name: string, type: string, bytes: Uint8Array) => Promise<unknown>;

/**
 * A vault name as the name part of a file: the desktop save keeps only the
 * last path component, so a separator would cut the name short.
 */
export const fileNamePart = (name: string): string => name.replace(/[/\\]/g, '-');

export const exportFileName = (vaultName: string): string =>
  `tessalock-${fileNamePart(vaultName)}.json`;

export const backupFileName = (vault: { id: string; name: string }): string =>
  `tessalock-backup-${fileNamePart(vault.name)}-${vault.id.slice(0, 8)}.json`;

export const recordBytes = (record: unknown): Uint8Array =>
  new TextEncoder().encode(JSON.stringify(record, null, 2));

/**
 * Saves a vault's folders and item values as "tessalock-<vault name>.json".
 * An inherited vault's file names its previous owner; an own vault's names
 * nobody.
 */
export async function saveVaultExport(
  http: ServiceClient,
  vault: OpsVault & { ownerEmail?: string },
  save: Save = downloadBytes,
): Promise<unknown> {
  const record = await exportInheritedVault(http, vault);
  const saved = await save(exportFileName(vault.name), 'application/json', recordBytes(record));
  // The desktop's save answers nothing when the file could not be written.
  if (saved === undefined)
    throw Object.assign(new Error('export not saved'), { code: 'export_not_saved' });
  return saved;
}

/** An export record whose folders also carry their place in the vault. */
export interface BackupFile extends Omit<ExportFile, 'folders' | 'owner'> {
  owner: null;
  folders: { id: string; parentId: string | null; name: string; items: ItemValue[] }[];
}

/**
 * The record saved before a vault is removed: its readable folders and,
 * per folder, its readable item values, from the client's decrypted data.
 */
export function backupJson(
  client: Pick<VaultClient, 'folders' | 'items'>,
  vault: { id: string; name: string },
): BackupFile {
  const items = client.items();
  const folders = client.folders
    .filter((folder) => folder.vaultId === vault.id && !folder.error)
    .map((folder) => ({
      id: folder.id,
      parentId: folder.parentId ?? null,
      name: folder.name,
      items: items
        .filter((item) => item.folderId === folder.id && !item.error)
        .map((item) => item.value),
    }));
  return { format: 'tessalock-export-1', vault: vault.name, owner: null, folders };
}
