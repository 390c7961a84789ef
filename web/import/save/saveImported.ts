import type { ServiceClient } from '../../core/api';
import type { Bytes, FolderKind } from '../../core/crypto';
import { createFolder, saveItem, type OpsFolder, type OpsVault } from '../../core/operations';
import type { PlannedItemList } from '../summary';

/** A folder of the target vault as the client holds it. */
export interface ImportFolder {
  id: string;
  name: string;
  kind?: FolderKind;
  key: Bytes | null;
  keyVersion: number;
  access?: string;
  readOnly?: boolean;
}

export interface SaveImportedOptions {
  vault: OpsVault;
  folders: readonly ImportFolder[];
  items: PlannedItemList;
  /** The one list every item goes to; null puts each into the list named by its folder. */
  target?: ImportFolder | null;
  onProgress?: (saved: number, of: number) => void;
}

export interface SaveOutcome {
  saved: number;
  folders: number;
}

/** The service's error, carrying how many items were written before it. */
export type SaveImportedError = Error & { saved: number };

/** A list an import may write into: keyed, writable, and not a document folder. */
export function isImportList(folder: ImportFolder): folder is ImportFolder & { key: Bytes } {
  return (
    folder.key !== null &&
    folder.kind !== 'folder' &&
    folder.readOnly !== true &&
    (folder.access === undefined || folder.access === 'write')
  );
}

function asWritable(folder: ImportFolder & { key: Bytes }, vaultId: string): OpsFolder {
  return {
    id: folder.id,
    vaultId,
    name: folder.name,
    kind: folder.kind ?? 'list',
    key: folder.key,
    keyVersion: folder.keyVersion,
    readOnly: false,
    parentId: null,
  };
}

function withSaved(error: unknown, saved: number): SaveImportedError {
  const failure = error instanceof Error ? error : new Error(String(error));
  return Object.assign(failure, { saved });
}

/**
 * Writes the planned items one after another, into the target list or into the vault's list
 * of each item's folder name, making the lists that are missing. Stops at the first failure,
 * keeping what was written.
 */
export async function saveImported(
  http: ServiceClient,
  { vault, folders, items, target = null, onProgress }: SaveImportedOptions,
): Promise<SaveOutcome> {
  const byName = new Map<string, OpsFolder>();
  for (const folder of folders) {
    if (isImportList(folder)) byName.set(folder.name, asWritable(folder, vault.id));
  }
  const fixed = target && target.key ? asWritable({ ...target, key: target.key }, vault.id) : null;
  let saved = 0;
  let made = 0;
  try {
    for (const { folderName, value } of items) {
      let destination = fixed ?? byName.get(folderName);
      if (!destination) {
        destination = await createFolder(http, vault, folderName);
        byName.set(folderName, destination);
        made += 1;
      }
      await saveItem(http, destination, { value });
      saved += 1;
      onProgress?.(saved, items.length);
    }
  } catch (error) {
    throw withSaved(error, saved);
  }
  return { saved, folders: made };
}
