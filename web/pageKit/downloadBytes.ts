import { hostSave } from '../core/api';

const releaseAfterMs = 1_000;

/**
 * Saves bytes as a file. In the desktop program the bridge saves them and this
 * answers the saved path, or nothing when the save failed; in a browser the
 * download is handed to the browser and this answers the file's name once the
 * link was clicked.
 */
export async function downloadBytes(
  name: string,
  type: string,
  bytes: Uint8Array,
): Promise<string | undefined> {
  const save = hostSave();
  if (save) return save(name, type, bytes);
  const address = URL.createObjectURL(new Blob([bytes as BlobPart], { type }));
  const anchor = document.createElement('a');
  anchor.href = address;
  anchor.download = name;
  document.body.append(anchor);
  anchor.click();
  anchor.remove();
  setTimeout(() => URL.revokeObjectURL(address), releaseAfterMs);
  return name;
}

/**
 * Saves bytes as a file like `downloadBytes`, and fails with the code
 * "download_not_saved" when the file could not be saved, so the action that
 * asked for it shows why.
 */
export async function downloadOrFail(
  name: string,
  type: string,
  bytes: Uint8Array,
): Promise<string> {
  const saved = await downloadBytes(name, type, bytes);
  if (saved === undefined)
    throw Object.assign(new Error('download not saved'), { code: 'download_not_saved' });
  return saved;
}
