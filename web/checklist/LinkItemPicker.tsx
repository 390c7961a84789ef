import { useEffect, useState } from 'preact/hooks';
import type { ServiceClient } from '../core/api';
import type { ChecklistLink } from '../core/checklists';
import { errorMessage } from '../core/errors';
import {
  listFolders,
  listItems,
  type OpsFolder,
  type OpsVault,
  type SavedItem,
} from '../core/operations';
import { FolderTree } from '../vault/navigation/FolderTree';
import { visibleFolders } from './checklistRules';

const untitled = '(untitled)';

/** Picks one item of the vault, folder first, to link from a checklist row. */
export function LinkItemPicker({
  http,
  vault,
  onPick,
  onCancel,
}: {
  http: ServiceClient;
  vault: OpsVault;
  onPick: (link: ChecklistLink) => void;
  onCancel: () => void;
}) {
  const [folders, setFolders] = useState<OpsFolder[] | null>(null);
  const [folder, setFolder] = useState<OpsFolder | null>(null);
  const [items, setItems] = useState<SavedItem[] | null>(null);
  const [problem, setProblem] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    listFolders(http, vault).then(
      (listed) => live && setFolders(visibleFolders(listed)),
      (error) => live && setProblem(errorMessage(error)),
    );
    return () => {
      live = false;
    };
  }, [vault.id]);

  const pickFolder = (picked: OpsFolder) => {
    setFolder(picked);
    setItems(null);
    setProblem(null);
    listItems(http, picked).then(
      ({ items: listed }) => setItems(listed.filter((item) => item.value.type !== 'checklist')),
      (error) => setProblem(errorMessage(error)),
    );
  };

  return (
    <div class="link-picker" role="group" aria-label="Link an item">
      {problem && (
        <p class="problem-line" role="alert">
          {problem}
        </p>
      )}
      <div class="link-picker__columns">
        <div>
          <h4 id="picker-folders">List or folder</h4>
          <div role="region" aria-label="Pick a list or folder" class="link-picker__pane">
            {folders === null ? (
              <p>Loading…</p>
            ) : (
              <FolderTree
                folders={folders}
                selectedId={folder?.id ?? null}
                onPick={pickFolder}
                collapseKey={`picker.${vault.id}`}
              />
            )}
          </div>
        </div>
        <div>
          <h4>Item or file</h4>
          <div role="region" aria-label="Pick an item or file" class="link-picker__pane">
            {!folder ? (
              <p>Pick a list first</p>
            ) : items === null ? (
              <p>Loading…</p>
            ) : items.length === 0 ? (
              <p>Nothing in it</p>
            ) : (
              <ul class="link-picker__items">
                {items.map((item) => {
                  const title = item.value.title || untitled;
                  return (
                    <li key={item.id}>
                      <button
                        type="button"
                        class="button button-link"
                        onClick={() => onPick({ folderId: folder.id, itemId: item.id, title })}
                      >
                        {title}
                      </button>
                    </li>
                  );
                })}
              </ul>
            )}
          </div>
        </div>
      </div>
      <button type="button" class="button button-secondary" onClick={onCancel}>
        Cancel
      </button>
    </div>
  );
}
