import { blankItem, type Attachment, type FileVersion, type ItemValue } from '../items';
import type { ServiceClient } from '../api';
import { deleteFile, downloadFile, uploadFile } from './files';
import { deleteItem, saveItem, type SavedItem } from './items';
import { getReminder, setReminder } from './reminders';
import type { FileData, OpsFolder, UploadOptions } from './types';
import {
  itemFileIds,
  keepOf,
  trimVersions,
  withNewVersion,
  withoutVersion,
  withRestoredVersion,
  type VersionChange,
} from './versionRules';

export interface NewFile {
  name: string;
  type?: string;
  data: FileData;
}

const quietly = (work: Promise<unknown>): Promise<void> =>
  work.then(
    () => undefined,
    () => undefined,
  );
const deleteFiles = async (http: ServiceClient, ids: readonly string[]): Promise<void> => {
  for (const id of ids) await quietly(deleteFile(http, id));
};

/** Saves the item; when the save fails, the files uploaded for it are deleted again and the failure raised. */
async function saveOrDrop(
  http: ServiceClient,
  folder: OpsFolder,
  item: SavedItem,
  value: ItemValue,
  uploaded: string[],
): Promise<SavedItem> {
  try {
    return await saveItem(http, folder, { id: item.id, version: item.version, value });
  } catch (error) {
    await deleteFiles(http, uploaded);
    throw error;
  }
}

/** Saves a new version list, then deletes the evicted files. */
async function saveVersions(
  http: ServiceClient,
  folder: OpsFolder,
  item: SavedItem,
  change: VersionChange,
): Promise<SavedItem> {
  const saved = await saveItem(http, folder, {
    id: item.id,
    version: item.version,
    value: change.value,
  });
  await deleteFiles(http, change.evict);
  return saved;
}

export async function attachFile(
  http: ServiceClient,
  folder: OpsFolder,
  item: SavedItem,
  file: NewFile,
  options?: UploadOptions,
): Promise<SavedItem> {
  const { fileId, size } = await uploadFile(http, folder, file.data, options);
  const attachment: Attachment = {
    fileId,
    name: file.name,
    type: file.type || 'application/octet-stream',
    size,
  };
  return saveOrDrop(
    http,
    folder,
    item,
    { ...item.value, attachments: [...item.value.attachments, attachment] },
    [fileId],
  );
}

export async function removeAttachment(
  http: ServiceClient,
  folder: OpsFolder,
  item: SavedItem,
  fileId: string,
): Promise<SavedItem> {
  const attachments = item.value.attachments.filter((entry) => entry.fileId !== fileId);
  const saved = await saveItem(http, folder, {
    id: item.id,
    version: item.version,
    value: { ...item.value, attachments },
  });
  await deleteFile(http, fileId);
  return saved;
}

export async function createDocument(
  http: ServiceClient,
  folder: OpsFolder,
  file: NewFile,
  options?: UploadOptions,
): Promise<SavedItem> {
  const blank = await saveItem(http, folder, {
    value: { ...blankItem('document'), title: file.name },
  });
  try {
    return await attachFile(http, folder, blank, file, options);
  } catch (error) {
    await quietly(deleteItem(http, blank.id));
    throw error;
  }
}

/**
 * Deletes the item first, then its files (failures ignored): a failed item
 * delete leaves the document whole, and a failed file delete leaves only
 * ciphertext that nothing refers to.
 */
export async function deleteDocument(http: ServiceClient, item: SavedItem): Promise<void> {
  await deleteItem(http, item.id);
  await deleteFiles(http, itemFileIds(item.value));
}

export async function renameDocument(
  http: ServiceClient,
  folder: OpsFolder,
  item: SavedItem,
  name: string,
): Promise<SavedItem> {
  const [first, ...others] = item.value.attachments;
  const attachments = first ? [{ ...first, name }, ...others] : others;
  return saveItem(http, folder, {
    id: item.id,
    version: item.version,
    value: { ...item.value, title: name, attachments },
  });
}

export async function addDocumentVersion(
  http: ServiceClient,
  folder: OpsFolder,
  item: SavedItem,
  file: Partial<NewFile> & { data: FileData },
  options?: UploadOptions,
  now: () => Date = () => new Date(),
): Promise<SavedItem> {
  const current = item.value.attachments[0];
  const { fileId, size } = await uploadFile(http, folder, file.data, options);
  const next: Attachment = {
    fileId,
    name: file.name || current?.name || '',
    type: file.type || current?.type || 'application/octet-stream',
    size,
  };
  const change = withNewVersion(item.value, next, keepOf(folder), now());
  const saved = await saveOrDrop(http, folder, item, change.value, [fileId]);
  await deleteFiles(http, change.evict);
  return saved;
}

export const restoreDocumentVersion = (
  http: ServiceClient,
  folder: OpsFolder,
  item: SavedItem,
  fileId: string,
  now: () => Date = () => new Date(),
) => {
  const change = withRestoredVersion(item.value, fileId, keepOf(folder), now());
  return change.value === item.value
    ? Promise.resolve(item)
    : saveVersions(http, folder, item, change);
};

export const removeDocumentVersion = (
  http: ServiceClient,
  folder: OpsFolder,
  item: SavedItem,
  fileId: string,
) => saveVersions(http, folder, item, withoutVersion(item.value, fileId));

/** Evicts the versions beyond the folder's keep in every item; gives how many files were evicted. */
export async function trimDocumentVersions(
  http: ServiceClient,
  folder: OpsFolder,
  items: readonly SavedItem[],
): Promise<number> {
  let evicted = 0;
  for (const item of items) {
    const change = trimVersions(item.value, keepOf(folder));
    if (change.evict.length === 0) continue;
    await saveVersions(http, folder, item, change);
    evicted += change.evict.length;
  }
  return evicted;
}

/** Recreates the item in another folder with copies of its files and its reminder, then deletes the original. */
export async function moveItemWithFiles(
  http: ServiceClient,
  from: OpsFolder,
  item: SavedItem,
  to: OpsFolder,
): Promise<SavedItem> {
  const copied: string[] = [];
  const copy = async <E extends Attachment>(entry: E): Promise<E> => {
    const { fileId } = await uploadFile(http, to, await downloadFile(http, from, entry.fileId));
    copied.push(fileId);
    return { ...entry, fileId };
  };
  let moved: SavedItem;
  try {
    const attachments: Attachment[] = [];
    for (const entry of item.value.attachments) attachments.push(await copy(entry));
    const versions: FileVersion[] = [];
    for (const entry of item.value.versions ?? []) versions.push(await copy(entry));
    const { versions: _old, ...rest } = item.value;
    moved = await saveItem(http, to, {
      value: { ...rest, attachments, ...(versions.length ? { versions } : {}) } as ItemValue,
    });
    const reminder = await getReminder(http, item.id);
    if (reminder) await setReminder(http, moved.id, reminder);
  } catch (error) {
    await deleteFiles(http, copied);
    throw error;
  }
  await deleteDocument(http, item);
  return moved;
}
