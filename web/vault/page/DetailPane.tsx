import type { ComponentChildren } from 'preact';
import { useApp } from '../../pageKit/AppContext';
import { deleteItem, removeAttachment, type SavedItem } from '../../core/operations';
import type { Attachment } from '../attachments/previews';
import { Recorder } from '../attachments/Recorder';
import { useGenerator } from '../../passwords/useGenerator';
import { ItemEditor } from '../items/ItemEditor';
import { ItemView } from '../items/ItemView';
import { SendToDevice } from '../items/SendToDevice';
import { attachFiles } from './attachFiles';
import { CopyToVault } from './CopyToVault';
import { folderFillOnly, folderReadOnly, isModuleVault } from './pageRules';
import { PicturePanel } from './PicturePanel';
import { saveWithReminder } from './saveWithReminder';
import type { PanelHost, VaultPageSeams } from './seams';
import type { VaultPageModel } from './useVaultPage';

export interface DetailPaneProps {
  page: VaultPageModel;
  seams: VaultPageSeams;
  onView: (item: SavedItem, att: Attachment) => void;
  onDownload: (att: Attachment) => void;
}

/** The open panel, else the editor, else the selected item. */
export function DetailPane({ page, seams, onView, onDownload }: DetailPaneProps) {
  const app = useApp();
  const generator = useGenerator();
  const { unit, folder, panel } = page;
  if (!unit) return null;

  const host: PanelHost = {
    vault: unit,
    folder,
    folders: page.folders,
    close: () => page.setPanel(null),
    busy: page.busy,
    run: page.run,
    replaced: page.vaultReplaced,
    deleted: page.vaultDeleted,
    rekeyed: page.vaultRekeyed,
    foldersRekeyed: page.foldersRekeyed,
    notice: page.setSharingNotice,
  };
  const panelView = (): ComponentChildren => {
    if (panel === 'art')
      return (
        <PicturePanel
          vault={unit}
          art={page.art}
          busy={page.busy}
          onChoose={(tile) => void page.setVaultPicture(tile)}
          onClose={() => page.setPanel(null)}
        />
      );
    if (panel === 'share') return folder && seams.sharing?.sharePanel?.(folder)(host);
    if (panel && typeof panel === 'object') return seams.sharing?.safetyCode?.(panel.code)(host);
    if (panel) return seams.adminPanels?.[panel]?.(host);
    return null;
  };
  if (panel) return <>{panelView()}</>;
  if (!folder) return null;

  const selected = page.items.find((item) => item.id === page.selectedId) ?? null;
  const readOnly = unit.readOnly || folderReadOnly(folder);
  const listed = (saved: SavedItem) => {
    page.setItems((old) =>
      old.some((item) => item.id === saved.id)
        ? old.map((item) => (item.id === saved.id ? saved : item))
        : [...old, saved],
    );
    page.select(saved.id);
  };
  const replaced = (saved: SavedItem) =>
    page.setItems((old) => old.map((item) => (item.id === saved.id ? saved : item)));

  if (page.editing) {
    const edited = page.editing === 'edit' ? selected : null;
    return (
      <>
        <ItemEditor
          key={edited?.id ?? 'new'}
          isNew={!edited}
          initial={edited?.value}
          {...(edited ? { itemId: edited.id } : {})}
          busy={page.busy}
          policy={app.policy}
          generate={generator.generate}
          onCancel={() => page.setEditing(null)}
          onSave={(value, reminder) =>
            void page.run(() =>
              saveWithReminder(app.http, folder, edited ?? undefined, value, reminder, listed),
            )
          }
        />
        {generator.dialog}
      </>
    );
  }
  if (!selected) return null;

  const attach = (files: File[]) =>
    void page.run(() => attachFiles(app.http, folder, selected, files, replaced, page.upload));
  const remove = (att: Attachment) =>
    void page.run(async () =>
      replaced(await removeAttachment(app.http, folder, selected, att.fileId)),
    );
  const personal = (page.vaults ?? []).find(
    (one) => one.kind === 'personal' && !one.readOnly && one.key && !isModuleVault(one),
  );
  const copy = seams.inherited?.copyItemInto;
  return (
    <>
      <ItemView
        key={selected.id}
        item={selected}
        folder={folder}
        readOnly={readOnly}
        fillOnly={folderFillOnly(folder)}
        shared={unit.kind === 'shared' || !!folder.shared || folder.sharedBy !== undefined}
        busy={page.busy}
        onCopy={(field) => app.itemEvent('item.copy', selected.id, field)}
        onEdit={() => page.setEditing('edit')}
        onDelete={() =>
          void page.run(async () => {
            await deleteItem(app.http, selected.id);
            page.setItems((old) => old.filter((item) => item.id !== selected.id));
            page.select(null);
          })
        }
        onAttach={attach}
        onView={(att) => onView(selected, att)}
        onDownload={onDownload}
        onRemoveAttachment={remove}
        recorder={<Recorder busy={page.busy} onSave={attach} />}
        extra={<SendToDevice item={selected} fillOnly={folderFillOnly(folder)} />}
      />
      {readOnly && personal && copy && (
        <CopyToVault
          from={folder}
          item={selected}
          vault={personal}
          run={page.run}
          copy={(item, from, to) => copy(page.seamContext(), item, from, to)}
        />
      )}
    </>
  );
}
