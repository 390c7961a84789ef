import { useId, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { ItemEditor } from '../vault/items/ItemEditor';
import { ItemView } from '../vault/items/ItemView';
import { SendToDevice } from '../vault/items/SendToDevice';
import type { ItemHealth } from '../core/health';
import { hintLines, itemHealth } from './healthHints';
import { counted } from './screenRules';
import { useGenerator } from './useGenerator';
import type { PasswordsScreenModel } from './usePasswordsScreen';

/** The editor, the shown item, or what to do next. */
export function PasswordDetail({ model }: { model: PasswordsScreenModel }) {
  const app = useApp();
  const generator = useGenerator();
  const { editing, selected, picked } = model;
  if (editing) {
    return (
      <>
        {editing.kind === 'new' ? (
          <NewPassword model={model} generate={generator.generate} />
        ) : (
          selected && (
            <ItemEditor
              key={selected.id}
              initial={selected.value}
              itemId={selected.id}
              busy={model.runner.busy}
              policy={app.policy}
              generate={generator.generate}
              onCancel={() => model.setEditing(null)}
              onSave={(value, reminder) => void model.save(null, value, reminder)}
            />
          )
        )}
        {generator.dialog}
      </>
    );
  }
  if (picked.size > 0) {
    return (
      <p class="empty-state">
        {counted(picked.size, 'password')} selected. Drag them onto a list to move them.
      </p>
    );
  }
  if (!selected) return <p class="empty-state">Pick a password to see it, or add a new one.</p>;
  const folder = model.selectedFolder;
  const readOnly = folder?.readOnly ?? true;
  const fillOnly = folder?.fillOnly ?? false;
  return (
    <ItemView
      key={selected.id}
      item={selected}
      readOnly={readOnly}
      fillOnly={fillOnly}
      shared={model.selectedShared}
      busy={model.runner.busy}
      onCopy={(field) => app.itemEvent('item.copy', selected.id, field)}
      onEdit={() => model.setEditing({ kind: 'edit', id: selected.id })}
      onDelete={() => void model.deleteShown()}
      onDownload={(attachment) => void model.download(attachment.fileId)}
      onRemoveAttachment={(attachment) => void model.removeFile(attachment.fileId)}
      extra={
        <>
          <HealthHints health={itemHealth(app.health, selected.id)} />
          <SendToDevice item={selected} fillOnly={fillOnly} />
        </>
      }
    />
  );
}

function NewPassword({
  model,
  generate,
}: {
  model: PasswordsScreenModel;
  generate: (
    policy: Parameters<ReturnType<typeof useGenerator>['generate']>[0],
  ) => Promise<string | undefined>;
}) {
  const app = useApp();
  const id = useId();
  const lists = model.view?.lists ?? [];
  const [listId, setListId] = useState(model.defaultListId ?? '');
  return (
    <div class="passwords-new">
      <div class="field">
        <label for={`${id}-list`}>List</label>
        <select
          id={`${id}-list`}
          value={listId}
          onChange={(event) => setListId(event.currentTarget.value)}
        >
          {lists.map((list) => (
            <option key={list.folder.id} value={list.folder.id}>
              {list.label}
            </option>
          ))}
        </select>
      </div>
      <ItemEditor
        isNew
        busy={model.runner.busy}
        policy={app.policy}
        generate={generate}
        onCancel={() => model.setEditing(null)}
        onSave={(value, reminder) => void model.save(listId, value, reminder)}
      />
    </div>
  );
}

/** What the last health check found about the shown item. */
function HealthHints({ health }: { health: ItemHealth | null }) {
  const lines = hintLines(health);
  const site = health?.missing2fa;
  if (lines.length === 0 && !site) return null;
  return (
    <section class="health-hints" aria-label="Password health">
      {lines.map((line) => (
        <p key={line}>{line}</p>
      ))}
      {site && (
        <p>
          {site.name} offers one-time codes.
          {site.doc && (
            <>
              {' '}
              <a href={site.doc} target="_blank" rel="noopener noreferrer">
                How to turn it on
              </a>
              .
            </>
          )}{' '}
          Then add the secret here as the item's one-time code.
        </p>
      )}
    </section>
  );
}
