import { useId, useState } from 'preact/hooks';
import { Button } from '../ui/Button';
import { deleteListQuestion } from './screenRules';
import type { PasswordsScreenModel } from './usePasswordsScreen';

/** "Add password", "New list" with its form, and "Delete list" with its question. */
export function ListActions({ model }: { model: PasswordsScreenModel }) {
  const view = model.view!;
  const [form, setForm] = useState<'new' | 'delete' | null>(null);
  const list = view.openList;
  const listLabel = view.lists.find((entry) => entry.folder.id === list?.id)?.label ?? list?.name;
  return (
    <div class="passwords-actions">
      <div class="button-row">
        {view.lists.length > 0 && (
          <Button
            type="button"
            variant="primary"
            onClick={() => {
              setForm(null);
              model.setEditing({ kind: 'new' });
            }}
          >
            Add password
          </Button>
        )}
        <Button type="button" onClick={() => setForm(form === 'new' ? null : 'new')}>
          New list
        </Button>
        {list && (
          <Button
            type="button"
            variant="danger"
            disabled={!model.canDeleteOpenList}
            title={model.canDeleteOpenList ? undefined : 'Delete or move its sublists first'}
            onClick={() => setForm('delete')}
          >
            Delete list
          </Button>
        )}
      </div>
      {form === 'new' && <NewListForm model={model} onDone={() => setForm(null)} />}
      {form === 'delete' && list && (
        <div class="passwords-question" role="group" aria-label="Delete this list?">
          <p>{deleteListQuestion(listLabel ?? '', view.counts.get(list.id) ?? 0)}</p>
          <div class="button-row">
            <Button
              type="button"
              variant="danger"
              disabled={model.runner.busy}
              onClick={() => void model.deleteOpenList().then(() => setForm(null))}
            >
              Delete it
            </Button>
            <Button type="button" onClick={() => setForm(null)}>
              Keep it
            </Button>
          </div>
        </div>
      )}
    </div>
  );
}

function NewListForm({ model, onDone }: { model: PasswordsScreenModel; onDone: () => void }) {
  const view = model.view!;
  const id = useId();
  const [name, setName] = useState('');
  const [inside, setInside] = useState(model.openListId ?? '');
  return (
    <form
      class="passwords-new-list"
      onSubmit={(event) => {
        event.preventDefault();
        if (name.trim() === '') return;
        void model.createList(name, inside === '' ? null : inside).then((made) => {
          if (made) onDone();
        });
      }}
    >
      <div class="field">
        <label for={`${id}-name`}>Name</label>
        <input
          id={`${id}-name`}
          required
          maxLength={200}
          value={name}
          onInput={(event) => setName(event.currentTarget.value)}
        />
      </div>
      <div class="field">
        <label for={`${id}-inside`}>Inside</label>
        <select
          id={`${id}-inside`}
          value={inside}
          onChange={(event) => setInside(event.currentTarget.value)}
        >
          <option value="">Passwords (top level)</option>
          {view.lists.map((list) => (
            <option key={list.folder.id} value={list.folder.id}>
              {list.label}
            </option>
          ))}
        </select>
      </div>
      <div class="button-row">
        <Button variant="primary" busy={model.runner.busy} busyLabel="Creating…">
          Create list
        </Button>
        <Button type="button" onClick={onDone}>
          Cancel
        </Button>
      </div>
    </form>
  );
}
