import { useEffect, useId, useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import {
  editableItem,
  blankItem,
  isNewerItem,
  itemExpiry,
  itemTemplate,
  itemTypeGroups,
  matchModes,
  type ItemValue,
  type ItemValueV2,
  type MatchMode,
  type ReminderUnit,
  type TemplateField,
} from '../../core/items';
import { getReminder, type Reminder } from '../../core/operations';
import type { Policy } from '../../core/organisations/policy';
import { Button } from '../../ui/Button';
import { extensionIgnore } from '../../ui/PasswordField';
import { ProblemLine } from '../../ui/ProblemLine';
import {
  changeKind,
  finishedItem,
  MISSING_TITLE,
  matchModeLabels,
  reminderDecision,
  reminderForm,
  totpProblem,
  type ReminderDecision,
  type ReminderForm,
} from './editorRules';

/** Opens a password generator and answers the chosen password, or nothing when it was closed. */
export type GeneratePassword = (policy: Policy | undefined) => Promise<string | undefined>;

export interface ItemEditorProps {
  initial?: unknown;
  itemId?: string;
  isNew?: boolean;
  onSave(value: ItemValue, reminder: ReminderDecision): void;
  onCancel(): void;
  busy?: boolean;
  policy?: Policy;
  /** The generator behind the login password's "Generate"; without it there is no such button. */
  generate?: GeneratePassword;
}

const startValue = (initial: unknown): ItemValueV2 => {
  if (initial === undefined || initial === null) return blankItem('login');
  const value = editableItem(initial);
  // A value of a newer format is never edited here; its callers offer no "Edit".
  return isNewerItem(value) ? blankItem(value.type) : value;
};

export function ItemEditor({
  initial,
  itemId,
  isNew = false,
  onSave,
  onCancel,
  busy = false,
  policy,
  generate,
}: ItemEditorProps) {
  const app = useApp();
  const ownEmail = app.session?.me.email ?? '';
  const [value, setValue] = useState<ItemValueV2>(() => startValue(initial));
  const [stored, setStored] = useState<Reminder | undefined>(undefined);
  const [reminder, setReminder] = useState<ReminderForm>(() => reminderForm(undefined, ownEmail));
  const [problem, setProblem] = useState<string | null>(null);
  const [revealed, setRevealed] = useState<ReadonlySet<string>>(new Set());
  const id = useId();

  useEffect(() => {
    if (!itemId) return;
    let current = true;
    getReminder(app.http, itemId)
      .then((found) => {
        if (!current || !found) return;
        setStored(found);
        setReminder(reminderForm(found, ownEmail));
      })
      // Without the stored reminder the form starts off; saving then leaves the service's as it is.
      .catch(() => {});
    return () => {
      current = false;
    };
  }, [itemId]);

  const template = itemTemplate(value.type);
  const expiry = itemExpiry(value);
  const update = (change: Partial<ItemValueV2>) => setValue((old) => ({ ...old, ...change }));
  const setField = (key: string, text: string) =>
    setValue((old) => ({ ...old, fields: { ...old.fields, [key]: text } }));
  const toggleReveal = (key: string) =>
    setRevealed((old) => {
      const next = new Set(old);
      if (!next.delete(key)) next.add(key);
      return next;
    });

  const save = (event: Event) => {
    event.preventDefault();
    if (busy) return;
    if (!value.title.trim()) {
      setProblem(MISSING_TITLE);
      document.getElementById(`${id}-title`)?.focus();
      return;
    }
    const badTotp = totpProblem(value);
    if (badTotp) return setProblem(badTotp);
    const decided = reminderDecision(value, reminder, stored);
    if ('problem' in decided) return setProblem(decided.problem);
    setProblem(null);
    onSave(finishedItem(value, isNew ? undefined : initial), decided.decision);
  };

  const fieldInput = (field: TemplateField) => {
    const inputId = `${id}-${field.key}`;
    const text = value.fields[field.key] ?? '';
    const onInput = (event: Event) =>
      setField(field.key, (event.currentTarget as HTMLInputElement).value);
    if (field.kind === 'multiline') {
      return (
        <div class="field" key={field.key}>
          <label for={inputId}>{field.label}</label>
          <textarea
            id={inputId}
            rows={field.key === 'letter' ? 12 : 4}
            value={text}
            onInput={onInput}
          />
        </div>
      );
    }
    if (field.kind === 'secret') {
      const shown = revealed.has(field.key);
      const canGenerate = generate && value.type === 'login' && field.key === 'password';
      return (
        <div class="field" key={field.key}>
          <label for={inputId}>{field.label}</label>
          <div class="field-row">
            <input
              id={inputId}
              type={shown ? 'text' : 'password'}
              autocomplete="new-password"
              {...extensionIgnore}
              value={text}
              onInput={onInput}
            />
            <Button variant="link" onClick={() => toggleReveal(field.key)}>
              {shown ? 'Hide' : 'Show'}
            </Button>
            {canGenerate && (
              <Button
                variant="link"
                onClick={async () => {
                  const password = await generate(policy);
                  if (password === undefined) return;
                  setField('password', password);
                  setRevealed((old) => new Set(old).add('password'));
                }}
              >
                Generate
              </Button>
            )}
          </div>
        </div>
      );
    }
    return (
      <div class="field" key={field.key}>
        <label for={inputId}>{field.label}</label>
        <input
          id={inputId}
          type={field.kind === 'date' ? 'date' : 'text'}
          value={text}
          onInput={onInput}
        />
      </div>
    );
  };

  const setUri = (index: number, change: { uri?: string; match?: MatchMode }) =>
    update({
      uris: value.uris.map((entry, at) => (at === index ? { ...entry, ...change } : entry)),
    });
  const setCustom = (index: number, change: { name?: string; value?: string; hidden?: boolean }) =>
    update({
      custom: value.custom.map((entry, at) => (at === index ? { ...entry, ...change } : entry)),
    });
  const typed = (event: Event) => (event.currentTarget as HTMLInputElement).value;

  return (
    <form class="item-editor" onSubmit={save} noValidate>
      <ProblemLine problem={problem} />
      {template.warning && <p class="notice">{template.warning}</p>}
      {isNew && (
        <div class="field">
          <label for={`${id}-kind`}>Kind of item</label>
          <select
            id={`${id}-kind`}
            value={value.type}
            onChange={(event) => setValue((old) => changeKind(old, event.currentTarget.value))}
          >
            {itemTypeGroups().map((group) => (
              <optgroup
                key={group.label}
                label={group.label === 'Common' ? '★ Common' : group.label}
              >
                {group.templates.map((option) => (
                  <option key={option.type} value={option.type}>
                    {option.label}
                  </option>
                ))}
              </optgroup>
            ))}
          </select>
        </div>
      )}
      <div class="field">
        <label for={`${id}-title`}>Title</label>
        <input
          id={`${id}-title`}
          required
          aria-invalid={problem === MISSING_TITLE || undefined}
          maxLength={200}
          value={value.title}
          onInput={(event) => {
            update({ title: typed(event) });
            if (problem === MISSING_TITLE) setProblem(null);
          }}
        />
      </div>
      {template.fields.map(fieldInput)}
      {value.type === 'login' && (
        <fieldset>
          <legend>Websites</legend>
          {value.uris.map((entry, index) => (
            <div class="field-row" key={index}>
              <input
                aria-label={`Website ${index + 1}`}
                placeholder="https://example.com/login"
                value={entry.uri}
                onInput={(event) => setUri(index, { uri: typed(event) })}
              />
              <select
                aria-label={`How website ${index + 1} matches`}
                value={entry.match}
                onChange={(event) => setUri(index, { match: typed(event) as MatchMode })}
              >
                {matchModes.map((mode) => (
                  <option key={mode} value={mode}>
                    {matchModeLabels[mode]}
                  </option>
                ))}
              </select>
              <Button
                variant="link"
                onClick={() => update({ uris: value.uris.filter((_, at) => at !== index) })}
              >
                Remove
              </Button>
            </div>
          ))}
          <Button
            variant="link"
            onClick={() => update({ uris: [...value.uris, { uri: '', match: 'domain' }] })}
          >
            Add website
          </Button>
        </fieldset>
      )}
      {value.type === 'login' && (
        <div class="field">
          <label for={`${id}-totp`}>One-time code secret (optional)</label>
          <input
            id={`${id}-totp`}
            placeholder="otpauth://totp/… or the base32 key"
            autocomplete="off"
            value={value.totp ?? ''}
            onInput={(event) => {
              update({ totp: typed(event) });
              setProblem(null);
            }}
          />
        </div>
      )}
      {value.passkeys.length > 0 && (
        <fieldset>
          <legend>Passkeys</legend>
          {value.passkeys.map((passkey, index) => (
            <div class="field-row" key={passkey.credentialId}>
              <span>
                {passkey.rpId}
                {passkey.userName ? ` · ${passkey.userName}` : ''}
              </span>
              <Button
                variant="link"
                onClick={() => update({ passkeys: value.passkeys.filter((_, at) => at !== index) })}
              >
                Remove
              </Button>
            </div>
          ))}
          <p class="field-hint">
            A passkey removed here cannot be used again; the site still lists it until you remove it
            there too.
          </p>
        </fieldset>
      )}
      {expiry && (
        <fieldset>
          <legend>Expiry warning</legend>
          <label>
            <input
              type="checkbox"
              checked={reminder.on}
              onChange={(event) => setReminder({ ...reminder, on: event.currentTarget.checked })}
            />{' '}
            Warn me before this expires ({expiry.on})
          </label>
          {reminder.on && (
            <>
              <div class="field">
                <label for={`${id}-warn-email`}>Email to warn</label>
                <input
                  id={`${id}-warn-email`}
                  type="email"
                  value={reminder.email}
                  onInput={(event) => setReminder({ ...reminder, email: typed(event) })}
                />
              </div>
              <div class="field-row">
                <span id={`${id}-warn-lead`}>How long before</span>
                <input
                  type="number"
                  min={1}
                  step={1}
                  aria-label="Warn how long before"
                  value={reminder.amount}
                  onInput={(event) => setReminder({ ...reminder, amount: typed(event) })}
                />
                <select
                  aria-label="Warning unit"
                  value={reminder.unit}
                  onChange={(event) =>
                    setReminder({ ...reminder, unit: typed(event) as ReminderUnit })
                  }
                >
                  <option value="days">Days</option>
                  <option value="weeks">Weeks</option>
                  <option value="months">Months</option>
                </select>
              </div>
              <p class="field-hint">
                You get one email then and another a week before. To send it, the server learns this
                expiry date and this address (not what the item is); nothing else about the item.
              </p>
            </>
          )}
        </fieldset>
      )}
      <fieldset>
        <legend>Custom fields</legend>
        {value.custom.map((entry, index) => (
          <div class="field-row" key={index}>
            <input
              aria-label={`Field ${index + 1} name`}
              placeholder="Name"
              value={entry.name}
              onInput={(event) => setCustom(index, { name: typed(event) })}
            />
            <input
              aria-label={`Field ${index + 1} value`}
              type={entry.hidden ? 'password' : 'text'}
              autocomplete="off"
              {...(entry.hidden ? extensionIgnore : {})}
              value={entry.value}
              onInput={(event) => setCustom(index, { value: typed(event) })}
            />
            <label>
              <input
                type="checkbox"
                checked={entry.hidden}
                onChange={(event) => setCustom(index, { hidden: event.currentTarget.checked })}
              />{' '}
              Hidden
            </label>
            <Button
              variant="link"
              onClick={() => update({ custom: value.custom.filter((_, at) => at !== index) })}
            >
              Remove
            </Button>
          </div>
        ))}
        <Button
          variant="link"
          onClick={() =>
            update({ custom: [...value.custom, { name: '', value: '', hidden: false }] })
          }
        >
          Add field
        </Button>
      </fieldset>
      <label>
        <input
          type="checkbox"
          checked={value.favourite}
          onChange={(event) => update({ favourite: event.currentTarget.checked })}
        />{' '}
        Favourite
      </label>
      <div class="form-actions">
        <Button variant="secondary" type="button" onClick={onCancel}>
          Cancel
        </Button>
        <Button variant="primary" busy={busy} busyLabel="Saving…" disabled={busy}>
          Save
        </Button>
      </div>
    </form>
  );
}
