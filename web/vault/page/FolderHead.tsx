import { useState } from 'preact/hooks';
import { Button } from '../../ui/Button';
import { IconButton } from '../../ui/Icon';
import { canMove, hasSublists, moveChoices } from './pageRules';
import type { PageFolder } from './seams';
import type { VaultPageModel } from './useVaultPage';

function RenameForm({ page, folder }: { page: VaultPageModel; folder: PageFolder }) {
  const [name, setName] = useState(folder.name);
  return (
    <form
      class="inline-form"
      onSubmit={(event) => {
        event.preventDefault();
        void page.renameOpenFolder(name);
      }}
    >
      <label for="folder-name">Folder name</label>
      <input
        id="folder-name"
        value={name}
        onInput={(event) => setName(event.currentTarget.value)}
      />
      <Button variant="primary" disabled={page.busy || !name.trim()}>
        Save
      </Button>
      <Button type="button" onClick={() => page.setFolderRename(null)}>
        Cancel
      </Button>
    </form>
  );
}

function MoveForm({ page, folder }: { page: VaultPageModel; folder: PageFolder }) {
  const choices = moveChoices(page.folders, folder.id);
  const target = page.moveTarget ?? null;
  return (
    <form
      class="card move-form"
      aria-label="Move list"
      onSubmit={(event) => {
        event.preventDefault();
        const to = target ? (page.folders.find((one) => one.id === target) ?? null) : null;
        void page.moveOpenFolder(to);
      }}
    >
      <h3>Move list</h3>
      <div class="field">
        <label for="move-target">Move to</label>
        <select
          id="move-target"
          value={target ?? ''}
          onChange={(event) => page.setMoveTarget(event.currentTarget.value || null)}
        >
          {choices.map((choice) => (
            <option key={choice.id ?? ''} value={choice.id ?? ''}>
              {choice.name}
            </option>
          ))}
        </select>
        <p class="field-hint">
          Its sublists go with it. People it is shared with keep their access; moving it into a
          shared list does not share it.
        </p>
      </div>
      <div class="form-actions">
        <Button variant="primary" disabled={page.busy}>
          Move here
        </Button>
        <Button type="button" onClick={() => page.setMoveTarget(undefined)}>
          Cancel
        </Button>
      </div>
    </form>
  );
}

/** Share, rename, move and delete of the open folder, in an own writable unit. */
export function FolderHead({
  page,
  folder,
  onShare,
}: {
  page: VaultPageModel;
  folder: PageFolder;
  onShare?: (() => void) | undefined;
}) {
  const sublists = hasSublists(page.folders, folder);
  return (
    <div class="folder-head">
      <div class="toolbar" role="toolbar" aria-label={`${folder.name} actions`}>
        {onShare && (
          <Button type="button" onClick={onShare}>
            Share
          </Button>
        )}
        <Button type="button" onClick={() => page.setFolderRename(folder.name)}>
          Rename
        </Button>
        {canMove(page.folders, folder) && (
          <Button type="button" onClick={() => page.setMoveTarget(folder.parentId ?? null)}>
            Move
          </Button>
        )}
        <IconButton
          icon="trash"
          label="Delete folder"
          disabled={sublists}
          title={sublists ? 'Delete or move its sublists first' : 'Delete folder'}
          onClick={() => page.setConfirmDelete(true)}
        />
      </div>
      {page.folderRename !== null && <RenameForm page={page} folder={folder} />}
      {page.moveTarget !== undefined && <MoveForm page={page} folder={folder} />}
      {page.confirmDelete && !sublists && (
        <div class="confirm" role="group" aria-label={`Delete ${folder.name}?`}>
          <Button type="button" variant="danger" onClick={() => void page.deleteOpenFolder()}>
            Delete it and its {page.items.length} items
          </Button>
          <Button type="button" onClick={() => page.setConfirmDelete(false)}>
            Keep it
          </Button>
        </div>
      )}
    </div>
  );
}
