import type { ServiceClient } from '../../core/api';
import { attachFile, type OpsFolder, type SavedItem } from '../../core/operations';

/**
 * Attaches files one after another, each to the item the previous attach
 * answered, so every save is based on the version before it. `saved` hears
 * each new state of the item; a failure stops the rest.
 */
export async function attachFiles(
  http: ServiceClient,
  folder: OpsFolder,
  item: SavedItem,
  files: readonly File[],
  saved: (item: SavedItem) => void,
): Promise<SavedItem> {
  let current = item;
  for (const file of files) {
    current = await attachFile(http, folder, current, {
      name: file.name,
      type: file.type,
      data: file,
    });
    saved(current);
  }
  return current;
}
