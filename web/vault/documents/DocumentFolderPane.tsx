import { useApp } from '../../pageKit/AppContext';
import type { FileVersion } from '../../core/items';
import {
  addDocumentVersion,
  createDocument,
  deleteDocument,
  downloadFile,
  listItems,
  removeDocumentVersion,
  renameDocument,
  restoreDocumentVersion,
  setFolderKeep,
  trimDocumentVersions,
  type SavedItem,
} from '../../core/operations';
import type { Attachment } from '../attachments/previews';
import type { DocumentHost } from '../page/seams';
import { currentFile, isDocument } from './documentRules';
import { DocumentFolderView } from './DocumentFolderView';

const withItem = (list: SavedItem[], item: SavedItem): SavedItem[] =>
  list.some((one) => one.id === item.id)
    ? list.map((one) => (one.id === item.id ? item : one))
    : [...list, item];

/** The vault page's side of a document folder: every action of the view, carried out. */
export function DocumentFolderPane({ host }: { host: DocumentHost }) {
  const { http } = useApp();
  const { folder, readOnly } = host;
  const items = host.items ?? [];
  const setItems = (update: (old: SavedItem[]) => SavedItem[]) => host.setItems?.(update);
  const keepItem = (saved: SavedItem) => setItems((old) => withItem(old, saved));

  const save = (file: Attachment | FileVersion) =>
    void host.run(async () => {
      const bytes = await downloadFile(http, folder, file.fileId);
      await host.download(file.name, file.type || 'application/octet-stream', bytes);
    });
  const change = (action: () => Promise<SavedItem>) =>
    void host.run(async () => keepItem(await action()));

  const writing = readOnly
    ? {}
    : {
        onUpload: (files: File[]) =>
          void host.run(() =>
            host.upload(files, async (file, progress) =>
              keepItem(
                await createDocument(
                  http,
                  folder,
                  { name: file.name, type: file.type, data: file },
                  { onProgress: progress },
                ),
              ),
            ),
          ),
        onRename: (item: SavedItem, name: string) =>
          change(() => renameDocument(http, folder, item, name)),
        onDelete: (item: SavedItem) =>
          void host.run(async () => {
            await deleteDocument(http, item);
            setItems((old) => old.filter((one) => one.id !== item.id));
          }),
        onNewVersion: (item: SavedItem, file: File) =>
          void host.run(() =>
            host.uploadVersion(file, async (chosen, progress) => {
              const name = currentFile(item)?.name || chosen.name;
              keepItem(
                await addDocumentVersion(
                  http,
                  folder,
                  item,
                  { name, type: chosen.type, data: chosen },
                  { onProgress: progress },
                ),
              );
            }),
          ),
        onRestoreVersion: (item: SavedItem, version: FileVersion) =>
          change(() => restoreDocumentVersion(http, folder, item, version.fileId)),
        onDeleteVersion: (item: SavedItem, version: FileVersion) =>
          change(() => removeDocumentVersion(http, folder, item, version.fileId)),
        ...(host.newSubfolder ? { onNewSubfolder: host.newSubfolder } : {}),
      };

  return (
    <DocumentFolderView
      key={folder.id}
      folder={folder}
      folders={host.folders ?? [folder]}
      items={items}
      readOnly={readOnly}
      busy={!!host.busy}
      // The page shows its progress line above the view.
      progress={null}
      onOpenFolder={(one) => host.openFolder?.(one)}
      {...(host.play
        ? {
            onPlay: (item: SavedItem) => {
              const file = currentFile(item);
              if (file) host.play?.(file);
            },
          }
        : {})}
      onDownload={(item) => {
        const file = currentFile(item);
        if (file) save(file);
      }}
      onDownloadVersion={(_item, version) => save(version)}
      onSetKeep={(keep) =>
        void host.run(async () => {
          const changed = { ...folder, ...(await setFolderKeep(http, folder, keep)) };
          host.folderChanged?.(changed);
          await trimDocumentVersions(http, changed, items.filter(isDocument));
          const { items: fresh } = await listItems(http, changed);
          setItems(() => fresh);
        })
      }
      {...writing}
    />
  );
}
