import { useState } from 'preact/hooks';
import { builtinTemplate, builtinTemplateId, type ChecklistTemplate } from '../core/checklists';
import { ChecklistEditor } from './ChecklistEditor';
import type { ChecklistController } from './useChecklistScreen';

const tickCount = (template: ChecklistTemplate) =>
  template.sections.reduce((sum, section) => sum + section.ticks.length, 0);

/** "My checklists": the user's own templates, each editable and deletable after asking. */
function MyChecklists({ screen }: { screen: ChecklistController }) {
  const [asking, setAsking] = useState<string | null>(null);
  const own = (screen.index?.templates ?? []).filter((template) => template.scope !== 'reseller');
  return (
    <div class="checklist-mine">
      <h3>My checklists</h3>
      {own.length > 0 && (
        <ul class="checklist-mine__list">
          {own.map((template) => (
            <li key={template.id}>
              <span>
                {template.name} <span class="checklist-muted">{tickCount(template)} things</span>
              </span>
              <span class="button-row">
                <button
                  type="button"
                  class="button button-secondary"
                  aria-label={`Edit ${template.name}`}
                  disabled={screen.busy}
                  onClick={() => screen.setEditing(template)}
                >
                  Edit
                </button>
                <button
                  type="button"
                  class="button button-danger"
                  aria-label={`Delete ${template.name}`}
                  disabled={screen.busy}
                  onClick={() => setAsking(template.id)}
                >
                  Delete
                </button>
              </span>
              {asking === template.id && (
                <div class="checklist-ask" role="group" aria-label={`Delete ${template.name}?`}>
                  <p>
                    Delete the checklist “{template.name}”? Ticks already made on folders stay in
                    the vault but are no longer shown.
                  </p>
                  <div class="button-row">
                    <button
                      type="button"
                      class="button button-danger"
                      disabled={screen.busy}
                      onClick={() => {
                        setAsking(null);
                        void screen.remove(template.id);
                      }}
                    >
                      Delete it
                    </button>
                    <button
                      type="button"
                      class="button button-secondary"
                      onClick={() => setAsking(null)}
                    >
                      Keep it
                    </button>
                  </div>
                </div>
              )}
            </li>
          ))}
        </ul>
      )}
      {own.length === 0 && !screen.editing && (
        <p>
          None yet. Write one for a trip, a move, a new employee: anything you do more than once.
        </p>
      )}
      {screen.editing ? (
        <ChecklistEditor
          key={screen.editing === 'new' ? 'new' : screen.editing.id}
          edited={screen.editing}
          busy={screen.busy}
          onSave={(template) => void screen.saveEdited(template)}
          onCancel={() => screen.setEditing(null)}
        />
      ) : (
        <button
          type="button"
          class="button button-secondary"
          onClick={() => screen.setEditing('new')}
        >
          New checklist
        </button>
      )}
    </div>
  );
}

/** The folded block to use a checklist on a folder, stop using one, and write one's own. */
export function ChecklistManage({ screen }: { screen: ChecklistController }) {
  const { selected } = screen;
  const notDefault = !(selected.templateId === builtinTemplateId && selected.folderId === null);
  return (
    <details class="checklist-manage">
      <summary>Use a checklist on a folder, or write your own</summary>
      <div class="checklist-use" role="group" aria-label="Use a checklist here">
        <h3>Use a checklist here</h3>
        <div class="field">
          <label for="use-folder">Folder</label>
          <select
            id="use-folder"
            aria-label="Folder to use it on"
            value={screen.useFolderId}
            onChange={(event) => screen.setUseFolderId(event.currentTarget.value)}
          >
            <option value="">The whole vault</option>
            {screen.folders.map((folder) => (
              <option key={folder.id} value={folder.id}>
                {folder.name}
              </option>
            ))}
          </select>
        </div>
        <div class="field">
          <label for="use-template">Checklist</label>
          <select
            id="use-template"
            aria-label="Checklist to use"
            value={screen.useTemplateId}
            onChange={(event) => screen.setUseTemplateId(event.currentTarget.value)}
          >
            <option value={builtinTemplateId}>{builtinTemplate.name}</option>
            {(screen.index?.templates ?? []).map((template) => (
              <option key={template.id} value={template.id}>
                {template.name}
                {template.scope === 'reseller' ? ' (from your reseller)' : ''}
              </option>
            ))}
          </select>
        </div>
        <div class="button-row">
          <button
            type="button"
            class="button button-primary"
            disabled={screen.busy}
            onClick={() => void screen.useHere()}
          >
            Use it there
          </button>
          {notDefault && (
            <button
              type="button"
              class="button button-secondary"
              disabled={screen.busy}
              onClick={() => void screen.stopUsing()}
            >
              Stop using “{selected.caption}”
            </button>
          )}
        </div>
      </div>
      <MyChecklists screen={screen} />
    </details>
  );
}
