import { useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import { downloadOrFail } from '../../pageKit/downloadBytes';
import { downloadFile } from '../../core/operations';
import { Button } from '../../ui/Button';
import type { Attachment } from '../attachments/previews';
import { ColumnResizer, useColumnWidths } from '../navigation/columnWidths';
import { FolderNav } from '../navigation/FolderNav';
import { UnitSwitcher } from '../navigation/menus';
import { RenderGuard } from '../../ui/RenderGuard';
import { DetailPane } from './DetailPane';
import { FolderContextMenu } from './FolderContextMenu';
import { FolderHead } from './FolderHead';
import { ItemList } from './ItemList';
import { NewFolderForm } from './NewFolderForm';
import {
  folderReadOnly,
  incomingUnit,
  isIncoming,
  isModuleVault,
  ownWritable,
  sharedWithYou,
} from './pageRules';
import type { DocumentHost, PageFolder, PageVault, VaultPageSeams } from './seams';
import { VaultMenu } from './VaultMenu';
import { VaultNotices } from './VaultNotices';
import { useViewers, Viewers } from './Viewers';
import type { VaultPageModel } from './useVaultPage';

function RenameVault({ page, unit }: { page: VaultPageModel; unit: PageVault }) {
  const [name, setName] = useState(page.renaming ?? unit.name);
  return (
    <form
      class="inline-form"
      onSubmit={(event) => {
        event.preventDefault();
        void page.renameOpenVault(name);
      }}
    >
      <label for="vault-name">Vault name</label>
      <input id="vault-name" value={name} onInput={(event) => setName(event.currentTarget.value)} />
      <Button variant="primary" disabled={page.busy || !name.trim()}>
        Save
      </Button>
      <Button type="button" onClick={() => page.setRenaming(null)}>
        Cancel
      </Button>
    </form>
  );
}

function ConvertPrompt({ page, unit }: { page: VaultPageModel; unit: PageVault }) {
  return (
    <div class="card" role="group" aria-label="Share this vault">
      <p>
        This turns “{unit.name}” into a shared vault you can add people to. Everything in it stays
        as it is. It can’t be made private again, and the emergency contact will no longer inherit
        it.
        {unit.locked && ' Its vault password is removed; set it again afterwards.'}
      </p>
      <div class="form-actions">
        <Button type="button" variant="primary" onClick={() => void page.convertVault()}>
          Make it shared
        </Button>
        <Button type="button" onClick={() => page.setConverting(false)}>
          Keep it private
        </Button>
      </div>
    </div>
  );
}

/** The shared-folder notice with its "Safety code" link. */
function SharedFolderNotice({
  page,
  folder,
  withCode,
}: {
  page: VaultPageModel;
  folder: PageFolder;
  withCode: boolean;
}) {
  return (
    <p class="notice" role="status">
      {sharedWithYou(folder)}{' '}
      {withCode && folder.sharedBy && (
        <Button
          type="button"
          variant="link"
          onClick={() => page.setPanel({ code: folder.sharedBy! })}
        >
          Safety code
        </Button>
      )}
    </p>
  );
}

/** The open unit: where you are, its actions and notices, the lists and the detail pane. */
export function VaultView({ page, seams }: { page: VaultPageModel; seams: VaultPageSeams }) {
  const app = useApp();
  const viewers = useViewers();
  const { unit, folder } = page;
  if (!unit) return null;
  const own = ownWritable(unit);
  const readOnly = unit.readOnly || (!!folder && folderReadOnly(folder));
  const sharedToMe = !!folder && (isIncoming(unit) || folder.sharedBy !== undefined);

  const download = (att: Attachment) =>
    void page.run(async () => {
      if (!folder) return;
      const bytes = await downloadFile(app.http, folder, att.fileId);
      await downloadOrFail(att.name, att.type, bytes);
    });

  const switcherVaults = (page.vaults ?? [])
    .filter((one) => !isModuleVault(one))
    .map((one) => ({ ...one, shared: one.kind === 'shared' }));
  const inheritedUnits = page.inherited.flatMap((group) =>
    group.vaults.map((one) => ({ ...one, ownerEmail: group.ownerEmail })),
  );

  const documentHost = (open: PageFolder): DocumentHost => ({
    folder: open,
    readOnly,
    run: page.run,
    upload: page.upload,
    uploadVersion: (file, each) => page.upload([file], each),
    download: (name, type, bytes) => downloadOrFail(name, type, bytes),
    folders: page.folders,
    items: page.items,
    setItems: page.setItems,
    busy: page.busy,
    openFolder: page.openFolder,
    ...(own && !readOnly
      ? { newSubfolder: () => page.setDraft({ parentId: open.id, name: '', kind: 'folder' }) }
      : {}),
    folderChanged: page.replaceFolder,
    play: (file) => viewers.setPlaying(file),
  });
  const documents = folder?.kind === 'folder';
  const newTitle = folder ? `New list or folder inside ${folder.name}` : undefined;

  return (
    <section class="vault-view" aria-label={unit.name}>
      <div class="vault-view-head">
        <FolderNav<PageFolder>
          folders={page.folders}
          currentId={folder?.id ?? null}
          rootName={unit.name}
          hideKids={documents}
          lead={
            <UnitSwitcher
              vaults={switcherVaults}
              inherited={inheritedUnits}
              incomingCount={page.incomingCount}
              unitClosed={page.isClosed}
              current={unit.id}
              onChoose={page.chooseUnit}
              onHome={page.goHome}
              incoming={seams.incoming ? { ...incomingUnit } : undefined}
            />
          }
          onGo={page.openFolder}
          {...(own
            ? {
                onMove: (moved: PageFolder, target: PageFolder | null) =>
                  void page.moveOpenFolder(target, moved),
                onDropItems: (target: PageFolder, ids: string[]) =>
                  void page.dropItems(target, ids),
                onContext: (one: PageFolder, at: { x: number; y: number }) =>
                  page.setContextMenu({ folder: one, ...at }),
              }
            : {})}
          extra={(one) =>
            one.sharedBy !== undefined ? (
              <span class="folder-tile-from">from {one.sharedBy || 'a former member'}</span>
            ) : null
          }
        />
        <div class="toolbar" role="toolbar" aria-label="Vault actions">
          {own && (
            <Button
              type="button"
              title={newTitle}
              onClick={() =>
                page.setDraft({
                  parentId: folder?.id ?? null,
                  name: '',
                  kind: folder?.kind ?? 'list',
                })
              }
            >
              New list or folder
            </Button>
          )}
          <VaultMenu
            page={page}
            seams={seams}
            unit={unit}
            exportAllowed={app.policy.exportAllowed}
          />
        </div>
      </div>
      {page.renaming !== null && <RenameVault page={page} unit={unit} />}
      {page.converting && <ConvertPrompt page={page} unit={unit} />}
      <VaultNotices page={page} seams={seams} />
      <NewFolderForm page={page} />
      {folder && own && (
        <FolderHead
          page={page}
          folder={folder}
          onShare={
            unit.role === 'owner' && seams.sharing?.sharePanel
              ? () => page.setPanel('share')
              : undefined
          }
        />
      )}
      {folder && sharedToMe && (
        <SharedFolderNotice page={page} folder={folder} withCode={!!seams.sharing?.safetyCode} />
      )}
      {page.progress && (
        <p class="progress-line" role="status">
          {page.progress}
        </p>
      )}
      {folder && documents ? (
        (page.panel && (
          <RenderGuard key={`${page.panel}-${page.selectedId}-${page.editing}`}>
            <DetailPane page={page} seams={seams} onView={viewers.view} onDownload={download} />
          </RenderGuard>
        )) ||
        seams.documentFolder?.(documentHost(folder))
      ) : (
        <VaultColumns
          page={page}
          seams={seams}
          readOnly={readOnly}
          own={own}
          onView={viewers.view}
          onDownload={download}
        />
      )}
      {page.contextMenu && (
        <FolderContextMenu
          {...page.contextMenu}
          onAddSub={() => {
            const under = page.contextMenu!.folder;
            page.setDraft({ parentId: under.id, name: '', kind: under.kind });
            page.setContextMenu(null);
          }}
          onClose={() => page.setContextMenu(null)}
        />
      )}
      <Viewers
        state={viewers}
        folder={folder}
        items={page.items}
        writable={!readOnly}
        run={page.run}
        onDownload={download}
        onSaved={(saved) =>
          page.setItems((old) => old.map((item) => (item.id === saved.id ? saved : item)))
        }
      />
    </section>
  );
}

/** The item list and the detail pane, with the resizer between them. */
function VaultColumns({
  page,
  seams,
  readOnly,
  own,
  onView,
  onDownload,
}: {
  page: VaultPageModel;
  seams: VaultPageSeams;
  readOnly: boolean;
  own: boolean;
  onView: ReturnType<typeof useViewers>['view'];
  onDownload: (att: Attachment) => void;
}) {
  const columns = useColumnWidths('tessalock.columns.vault', [380]);
  return (
    <div class="vault-columns shell-body">
      <div class="item-list">
        <ItemList
          folder={page.folder}
          hasFolders={page.folders.length > 0}
          items={page.items}
          selectedId={page.selectedId}
          readOnly={readOnly}
          draggable={own && !readOnly}
          onAdd={() => {
            page.select(null);
            page.setEditing('new');
          }}
          onSelect={page.select}
          onView={onView}
          onDownload={onDownload}
        />
        <ColumnResizer cols={columns} i={0} />
      </div>
      <div class="detail-pane" onClick={() => page.touch()}>
        <RenderGuard key={`${page.panel}-${page.selectedId}-${page.editing}`}>
          <DetailPane page={page} seams={seams} onView={onView} onDownload={onDownload} />
        </RenderGuard>
      </div>
    </div>
  );
}
