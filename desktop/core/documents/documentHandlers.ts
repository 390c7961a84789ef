// Document folders: listing, uploading, downloading, opening in a program and
// keeping an edit, versions, the number of versions kept, renaming, removing.
import { ApiError } from '../../../web/core/api';
import {
  addDocumentVersion,
  createDocument,
  deleteDocument,
  downloadFile,
  keepOf,
  removeDocumentVersion,
  renameDocument,
  restoreDocumentVersion,
  setFolderKeep,
  trimDocumentVersions,
} from '../../../web/core/operations';
import type { OpenContext } from '../session';
import type { DocumentCommands, DocumentsContext } from '../types';
import { byLocale, text } from '../vault/findItem';
import { decodeBase64 } from './base64';
import {
  documentFolder,
  documentItem,
  firstFile,
  openerOf,
  opsFolder,
  pageFile,
  readableDocuments,
  savedItem,
  synced,
  versionOf,
  writable,
} from './files';
import { versionDownloadName } from './versionName';

const maxName = 200;
const companion = 'plumewick';

/** What docOpen answers. */
export interface DocumentOpenResult {
  app: string;
  changed: boolean;
  /** The temporary copy, or null once the companion program closed it unchanged. */
  path: string | null;
  name: string;
}

export function documentHandlers(context: DocumentsContext, commands: DocumentCommands) {
  const opened = openerOf(context);
  const at = () => new Date(context.now());
  /** Discarding a temporary copy never fails the request. */
  const discard = (path: unknown) =>
    typeof path === 'string'
      ? commands.discard(path).catch(() => undefined)
      : Promise.resolve(undefined);

  /** A document whose folder may be changed, after bringing its version up to date. */
  async function changeable(open: OpenContext, id: unknown) {
    await synced(open);
    const found = documentItem(open, id);
    writable(found.folder);
    return found;
  }

  async function upload(folderId: unknown, name: string, type: string, data: Blob | Uint8Array) {
    const open = await opened();
    await synced(open);
    const folder = documentFolder(open, folderId);
    writable(folder);
    await createDocument(open.http, opsFolder(folder), { name, type, data });
    await synced(open);
  }

  return {
    async docList({ folderId }: Record<string, unknown>) {
      const open = await opened();
      const folder = documentFolder(open, folderId);
      const docs = readableDocuments(open, folder.id)
        .map(({ id, value }) => {
          const file = value.attachments[0];
          return {
            id,
            name: file?.name || value.title,
            size: file?.size ?? 0,
            type: file?.type ?? '',
            fileId: file?.fileId ?? null,
            versions: (value.versions ?? []).map(({ fileId, size, savedAt }) => ({
              fileId,
              size,
              savedAt,
            })),
          };
        })
        .sort((a, b) => byLocale(a.name, b.name));
      return { docs, keep: keepOf(folder), canEdit: folder.access === 'write' };
    },

    async docUpload({ folderId, file }: Record<string, unknown>) {
      const blob = pageFile(file);
      const name = text(blob.name) || 'Untitled';
      await upload(folderId, name, blob.type, blob);
      return { uploaded: name };
    },

    async docUploadBytes({ folderId, name, mime, data }: Record<string, unknown>) {
      const bytes = decodeBase64(data);
      const named = text(name).trim();
      if (named === '') throw new ApiError(400, 'bad_request');
      await upload(folderId, named, text(mime), bytes);
      return { uploaded: named };
    },

    async docDownload({ id }: Record<string, unknown>) {
      const open = await opened();
      const { item, folder } = documentItem(open, id);
      const file = firstFile(item);
      const bytes = await downloadFile(open.http, opsFolder(folder), file.fileId);
      return { name: file.name, savedTo: await commands.save(file.name, bytes) };
    },

    async docApps() {
      return { plumewick: (await commands.plumewick()) === true };
    },

    async docStat({ path }: Record<string, unknown>) {
      const [size, mtime] = (await commands.stat(text(path))) as [number, number];
      return { size, mtime };
    },

    async docOpen({ id, using }: Record<string, unknown>): Promise<DocumentOpenResult> {
      const open = await opened();
      const { item, folder } = documentItem(open, id);
      const file = firstFile(item);
      const bytes = await downloadFile(open.http, opsFolder(folder), file.fileId);
      const opening = (await commands.open(
        bytes,
        file.name,
        using === companion ? companion : 'default',
      )) as { path: string; app: string; changed: boolean };
      const changed = opening.changed === true;
      if (opening.app === companion && !changed) {
        await discard(opening.path);
        return { app: opening.app, changed, path: null, name: file.name };
      }
      return { app: opening.app, changed, path: opening.path, name: file.name };
    },

    async docKeepEdit({ id, path }: Record<string, unknown>) {
      const open = await opened();
      const { item, folder } = await changeable(open, id);
      const file = firstFile(item);
      const bytes = await commands.read(text(path));
      await addDocumentVersion(
        open.http,
        opsFolder(folder),
        savedItem(item),
        { name: file.name, type: file.type, data: bytes },
        undefined,
        at,
      );
      await discard(path);
      await synced(open);
      return { replaced: item.id };
    },

    async docDropEdit({ path }: Record<string, unknown>) {
      await discard(path);
      return {};
    },

    async docNewVersion({ id, file }: Record<string, unknown>) {
      const blob = pageFile(file);
      const open = await opened();
      const { item, folder } = await changeable(open, id);
      const current = item.value.attachments[0];
      await addDocumentVersion(
        open.http,
        opsFolder(folder),
        savedItem(item),
        {
          name: text(blob.name) || current?.name || item.value.title,
          type: blob.type || current?.type || '',
          data: blob,
        },
        undefined,
        at,
      );
      await synced(open);
      return { replaced: item.id };
    },

    async docRestore({ id, fileId }: Record<string, unknown>) {
      const open = await opened();
      const { item, folder } = await changeable(open, id);
      const version = versionOf(item, fileId);
      await restoreDocumentVersion(
        open.http,
        opsFolder(folder),
        savedItem(item),
        version.fileId,
        at,
      );
      await synced(open);
      return { restored: version.fileId };
    },

    async docVersionRemove({ id, fileId }: Record<string, unknown>) {
      const open = await opened();
      const { item, folder } = await changeable(open, id);
      const version = versionOf(item, fileId);
      await removeDocumentVersion(open.http, opsFolder(folder), savedItem(item), version.fileId);
      await synced(open);
      return { removed: version.fileId };
    },

    async docVersionDownload({ id, fileId }: Record<string, unknown>) {
      const open = await opened();
      const { item, folder } = documentItem(open, id);
      const version = versionOf(item, fileId);
      const bytes = await downloadFile(open.http, opsFolder(folder), version.fileId);
      const name = versionDownloadName(version.name, version.savedAt);
      return { name, savedTo: await commands.save(name, bytes) };
    },

    async docSetKeep({ folderId, keep }: Record<string, unknown>) {
      const open = await opened();
      const folder = documentFolder(open, folderId);
      writable(folder);
      const kept = await setFolderKeep(open.http, opsFolder(folder), keep as number);
      await synced(open);
      const deleted = await trimDocumentVersions(
        open.http,
        kept,
        readableDocuments(open, folder.id).map(savedItem),
      );
      await synced(open);
      return { keep: kept.keep, deleted };
    },

    async docRename({ id, name }: Record<string, unknown>) {
      const named = text(name).trim();
      if (named === '' || [...named].length > maxName) throw new ApiError(400, 'bad_request');
      const open = await opened();
      const { item, folder } = await changeable(open, id);
      await renameDocument(open.http, opsFolder(folder), savedItem(item), named);
      await synced(open);
      return { renamed: named };
    },

    async docRemove({ id }: Record<string, unknown>) {
      const open = await opened();
      const { item } = await changeable(open, id);
      await deleteDocument(open.http, savedItem(item));
      await synced(open);
      return { removed: item.id };
    },
  };
}
