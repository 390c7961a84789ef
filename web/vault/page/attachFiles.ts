import type { ServiceClient } from '../../core/api';
import {
  attachFile,
  removeAttachment,
  type OpsFolder,
  type SavedItem,
} from '../../core/operations';

/** Runs one upload after another, each told how far its bytes have gone (0..1). */
export type Uploads = (
  files: readonly File[],
  each: (file: File, progress: (share: number) => void) => Promise<unknown>,
) => Promise<void>;

const quietUploads: Uploads = async (files, each) => {
  for (const file of files) await each(file, () => {});
};

/**
 * Attaches files one after another, each to the item the previous attach
 * answered, so every save is based on the version before it. `saved` hears
 * each new state of the item; a failure stops the rest. `uploads` runs them,
 * the page's showing how far each one is.
 */
export async function attachFiles(
  http: ServiceClient,
  folder: OpsFolder,
  item: SavedItem,
  files: readonly File[],
  saved: (item: SavedItem) => void,
  uploads: Uploads = quietUploads,
): Promise<SavedItem> {
  let current = item;
  await uploads(files, async (file, progress) => {
    current = await attachFile(
      http,
      folder,
      current,
      { name: file.name, type: file.type, data: file },
      { onProgress: progress },
    );
    saved(current);
  });
  return current;
}

/**
 * Stores an edited picture beside the original, then, when asked, removes the
 * original from the item the attach answered.
 */
export async function saveEditedPhoto(
  http: ServiceClient,
  folder: OpsFolder,
  item: SavedItem,
  photo: { blob: Blob; name: string; type: string },
  originalId: string,
  replace: boolean,
): Promise<SavedItem> {
  const saved = await attachFile(http, folder, item, {
    name: photo.name,
    type: photo.type,
    data: photo.blob,
  });
  return replace ? removeAttachment(http, folder, saved, originalId) : saved;
}
