import { useState } from 'preact/hooks';
import { totpCode } from '../core/otp';
import { itemsMime } from '../vault/navigation/dropRules';
import { spacedCode, type CodeRow } from './codesView';
import type { AuthenticatorModel } from './useAuthenticator';

export const INVALID_SECRET_SENTENCE = 'The stored secret is not valid.';
/** The last seconds of a code are marked as running low. */
const lowSeconds = 5;

/** The listed codes, or what to do to see some. */
export function CodeList({ model }: { model: AuthenticatorModel }) {
  const data = model.data!;
  const { rows } = model;
  if (data.rows.length === 0) {
    return <p class="empty-state">No codes yet. Add accounts to see their codes here.</p>;
  }
  if (rows.length === 0) {
    if (model.query.trim()) return <p class="empty-state">No codes match.</p>;
    if (model.filter.kind === 'home') {
      return (
        <p class="empty-state">
          Search above, or open All or a folder to see your codes. Star a code to keep it here.
        </p>
      );
    }
    return <p class="empty-state">Nothing here yet.</p>;
  }
  return (
    <ul class="codes-list" aria-label="Codes">
      {rows.map((row) => (
        <CodeLine key={row.id} row={row} model={model} />
      ))}
    </ul>
  );
}

function codeOf(row: CodeRow, now: number) {
  if (!row.valid || !('totp' in row.value) || !row.value.totp) return null;
  try {
    return totpCode(row.value.totp, now);
  } catch {
    return null;
  }
}

function CodeLine({ row, model }: { row: CodeRow; model: AuthenticatorModel }) {
  const [renaming, setRenaming] = useState(false);
  const [choosing, setChoosing] = useState(false);
  const code = codeOf(row, model.now);
  const favourite = 'favourite' in row.value && !!row.value.favourite;
  const others = (model.data?.writable ?? []).filter((one) => one.folder.id !== row.folderId);
  const canMove = (model.data?.writable.length ?? 0) > 1;
  return (
    <li
      class="code-row"
      draggable
      onDragStart={(event) => {
        event.dataTransfer?.setData(itemsMime, JSON.stringify([row.id]));
        if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move';
      }}
    >
      <div class="code-main">
        {renaming ? (
          <RenameForm row={row} model={model} done={() => setRenaming(false)} />
        ) : (
          <div class="code-names">
            <span class="code-name">{row.name}</span>
            {row.account && <span class="code-account">{row.account}</span>}
          </div>
        )}
        {code ? (
          <div class="code-value">
            <button
              type="button"
              class="code-digits"
              aria-label={`Copy the code for ${row.name}`}
              onClick={() => void model.copyCode(row, code.code)}
            >
              {spacedCode(code.code)}
            </button>
            <Ring remaining={code.remaining} period={code.period} />
          </div>
        ) : (
          <p class="code-invalid">{INVALID_SECRET_SENTENCE}</p>
        )}
      </div>
      <div class="code-tools">
        <button
          type="button"
          class="icon-button code-star"
          aria-pressed={favourite}
          aria-label={favourite ? `Unstar ${row.name}` : `Star ${row.name}`}
          onClick={() => void model.toggleFavourite(row)}
        >
          {favourite ? '★' : '☆'}
        </button>
        {!renaming && (
          <button
            type="button"
            class="button"
            aria-label={`Rename ${row.name}`}
            onClick={() => setRenaming(true)}
          >
            Rename
          </button>
        )}
        {canMove &&
          (choosing ? (
            <MoveChoice
              label={`Move ${row.name} to`}
              choices={others.map((one) => ({ id: one.folder.id, label: one.label }))}
              pick={(id) => {
                setChoosing(false);
                if (id) void model.moveTo(id, [row.id]);
              }}
            />
          ) : (
            <button
              type="button"
              class="button"
              aria-label={`Move ${row.name} to`}
              onClick={() => setChoosing(true)}
            >
              Move to
            </button>
          ))}
      </div>
    </li>
  );
}

/** The share of the period left, as a ring. */
function Ring({ remaining, period }: { remaining: number; period: number }) {
  const radius = 9;
  const length = 2 * Math.PI * radius;
  const share = Math.max(0, Math.min(1, remaining / period));
  const low = remaining <= lowSeconds;
  return (
    <svg
      class={low ? 'code-ring code-ring-low' : 'code-ring'}
      width="24"
      height="24"
      viewBox="0 0 24 24"
      role="img"
      aria-label={`${remaining} seconds left`}
    >
      <title>{`${remaining} seconds left`}</title>
      <circle class="code-ring-track" cx="12" cy="12" r={radius} />
      <circle
        class="code-ring-left"
        cx="12"
        cy="12"
        r={radius}
        stroke-dasharray={`${length * share} ${length}`}
        transform="rotate(-90 12 12)"
      />
    </svg>
  );
}

function RenameForm({
  row,
  model,
  done,
}: {
  row: CodeRow;
  model: AuthenticatorModel;
  done: () => void;
}) {
  const [name, setName] = useState(row.name);
  const [id] = useState(() => `code-rename-${Math.random().toString(36).slice(2)}`);
  return (
    <form
      class="code-rename"
      onSubmit={async (event) => {
        event.preventDefault();
        if (await model.rename(row, name)) done();
      }}
    >
      <label for={id} class="sr-only">
        New name for {row.name}
      </label>
      <input
        id={id}
        maxLength={200}
        value={name}
        onInput={(event) => setName(event.currentTarget.value)}
      />
      <button type="submit" class="button button-primary" disabled={!name.trim()}>
        Save
      </button>
      <button type="button" class="button" onClick={done}>
        Cancel
      </button>
    </form>
  );
}

function MoveChoice({
  label,
  choices,
  pick,
}: {
  label: string;
  choices: { id: string; label: string }[];
  pick: (id: string | null) => void;
}) {
  return (
    <select
      aria-label={label}
      class="code-move"
      value=""
      onChange={(event) => pick(event.currentTarget.value || null)}
      onBlur={() => pick(null)}
    >
      <option value="">Choose a folder</option>
      {choices.map((choice) => (
        <option key={choice.id} value={choice.id}>
          {choice.label}
        </option>
      ))}
    </select>
  );
}
