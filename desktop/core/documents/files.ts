// What the documents handlers share: the open context, folders and items as
// the file operations take them, and the checks before a change.
import { ApiError } from '../../../web/core/api';
import type { Attachment, FileVersion } from '../../../web/core/items';
import type { OpsFolder, SavedItem } from '../../../web/core/operations';
import type { DecryptedFolder, DecryptedItem } from '../../../web/core/vault';
import type { OpenContext } from '../session';
import type { DocumentsContext } from '../types';

export type Opened = () => Promise<OpenContext>;

/** Opens the vault context and keeps the unit locks' state for a later rebuild. */
export const openerOf =
  (context: DocumentsContext): Opened =>
  async () => {
    const open = (await context.ensureOpen()) as OpenContext;
    await context.touch();
    return open;
  };

/** Brings the view and its item versions up to date; an offline service leaves it as it is. */
export const synced = async (open: OpenContext): Promise<void> => {
  await open.client.sync().catch(() => undefined);
};

export const folderOf = (open: OpenContext, id: unknown): DecryptedFolder | undefined =>
  typeof id === 'string' ? open.client.folders.find((folder) => folder.id === id) : undefined;

export function opsFolder(folder: DecryptedFolder): OpsFolder {
  if (!folder.key) throw new ApiError(404, 'not_found');
  return {
    id: folder.id,
    vaultId: folder.vaultId ?? '',
    name: folder.name,
    kind: folder.kind,
    ...(folder.keep !== undefined ? { keep: folder.keep } : {}),
    key: folder.key,
    keyVersion: folder.keyVersion,
    readOnly: folder.access !== 'write',
    parentId: folder.parentId,
  };
}

export const savedItem = (item: DecryptedItem): SavedItem => ({
  id: item.id,
  version: item.version,
  value: item.value,
});

export function writable(folder: DecryptedFolder): void {
  if (folder.access !== 'write') throw new ApiError(403, 'read_only');
}

/** A readable list with a key, else 404 "not_found". */
export function readableList(open: OpenContext, id: unknown): DecryptedFolder {
  const folder = folderOf(open, id);
  if (!folder || folder.error || !folder.key || folder.kind === 'folder')
    throw new ApiError(404, 'not_found');
  return folder;
}

/** A readable document folder with a key, else 404 "not_found". */
export function documentFolder(open: OpenContext, id: unknown): DecryptedFolder {
  const folder = folderOf(open, id);
  if (!folder || folder.error || !folder.key || folder.kind !== 'folder')
    throw new ApiError(404, 'not_found');
  return folder;
}

export const readableDocuments = (open: OpenContext, folderId: string): DecryptedItem[] =>
  open.client
    .items()
    .filter((item) => item.folderId === folderId && !item.error && item.value.type === 'document');

/** A readable document in a readable document folder, else 404 "not_found". */
export function documentItem(open: OpenContext, id: unknown) {
  const item =
    typeof id === 'string' ? open.client.items().find((entry) => entry.id === id) : undefined;
  if (!item || item.error || item.value.type !== 'document') throw new ApiError(404, 'not_found');
  return { item, folder: documentFolder(open, item.folderId) };
}

/** A document's file: its first attachment. */
export function firstFile(item: DecryptedItem): Attachment {
  const file = item.value.attachments[0];
  if (!file) throw new ApiError(404, 'not_found');
  return file;
}

export function versionOf(item: DecryptedItem, fileId: unknown): FileVersion {
  const version = (item.value.versions ?? []).find((entry) => entry.fileId === fileId);
  if (!version) throw new ApiError(404, 'not_found');
  return version;
}

/** A file of the item, current or earlier. */
export function fileOf(item: DecryptedItem, fileId: unknown): Attachment {
  const file = [...item.value.attachments, ...(item.value.versions ?? [])].find(
    (entry) => entry.fileId === fileId,
  );
  if (!file) throw new ApiError(404, 'not_found');
  return file;
}

/** A file object handed over by the page. */
export function pageFile(file: unknown): Blob & { name?: string } {
  if (!(file instanceof Blob)) throw new ApiError(400, 'bad_request');
  return file as Blob & { name?: string };
}
