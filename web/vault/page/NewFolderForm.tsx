import { Button } from '../../ui/Button';
import { parentChoices } from './pageRules';
import type { VaultPageModel } from './useVaultPage';

const kinds = [
  {
    kind: 'list',
    label: 'List',
    title: 'Passwords and notes',
    name: 'List (passwords and notes)',
  },
  { kind: 'folder', label: 'Folder', title: 'Documents you upload', name: 'Folder (documents)' },
] as const;

/** "New list or folder": its kind, where it goes and its name. */
export function NewFolderForm({ page }: { page: VaultPageModel }) {
  const draft = page.draft;
  const unit = page.unit;
  if (!draft || !unit) return null;
  const list = draft.kind === 'list';
  return (
    <form
      class="card new-folder"
      aria-label="New list or folder"
      onSubmit={(event) => {
        event.preventDefault();
        if (draft.name.trim()) void page.addFolder();
      }}
    >
      {unit.name !== 'Passwords' && (
        <fieldset class="radio-group">
          <legend>What is it?</legend>
          {kinds.map((one) => (
            <label key={one.kind} title={one.title}>
              <input
                type="radio"
                name="new-folder-kind"
                aria-label={one.name}
                checked={draft.kind === one.kind}
                onChange={() => page.setDraft({ ...draft, kind: one.kind })}
              />{' '}
              {one.label}
            </label>
          ))}
          <p class="field-hint">
            {list ? 'For passwords and notes.' : 'For documents you upload.'}
          </p>
        </fieldset>
      )}
      <div class="field">
        <label for="new-folder-parent">Inside</label>
        <select
          id="new-folder-parent"
          value={draft.parentId ?? ''}
          onChange={(event) =>
            page.setDraft({ ...draft, parentId: event.currentTarget.value || null })
          }
        >
          {parentChoices(page.folders).map((choice) => (
            <option key={choice.id ?? ''} value={choice.id ?? ''}>
              {choice.name}
            </option>
          ))}
        </select>
      </div>
      <div class="field">
        <label for="new-folder-name">{list ? 'New list name' : 'New folder name'}</label>
        <input
          id="new-folder-name"
          placeholder={list ? 'List name' : 'Folder name'}
          value={draft.name}
          onInput={(event) => page.setDraft({ ...draft, name: event.currentTarget.value })}
        />
      </div>
      <div class="form-actions">
        <Button variant="primary" disabled={page.busy}>
          Add
        </Button>
        <Button type="button" onClick={() => page.setDraft(null)}>
          Cancel
        </Button>
      </div>
    </form>
  );
}
