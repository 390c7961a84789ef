import { useId } from 'preact/hooks';
import { Button } from '../../ui/Button';
import { PasswordField } from '../../ui/PasswordField';
import { OpeningStatus } from './OpeningStatus';
import type { ImportScreenModel } from './useImportScreen';

const readFirst = (input: HTMLInputElement, read: (file: File) => Promise<void>) => {
  const file = input.files?.[0];
  input.value = '';
  if (file) void read(file);
};

/** What an export needs before it opens: its password, a key file, or a pass store's GPG key. */
export function UnlockForm({ model }: { model: ImportScreenModel }) {
  const id = useId();
  const source = model.source!;
  const pass = source.kind === 'pass';
  const keepass = !pass && source.name.toLowerCase().endsWith('.kdbx');
  return (
    <form
      class="import-card"
      aria-label="Unlock the export"
      onSubmit={(event) => {
        event.preventDefault();
        if (!model.busy && !(pass && !model.gpgKey)) void model.unlock();
      }}
    >
      <p class="import-source">{pass ? `A pass store with ${source.name}.` : source.name}</p>
      {pass && (
        <div class="field">
          <label for={`${id}-gpg`}>Your GPG private key (an armored .asc file)</label>
          <input
            id={`${id}-gpg`}
            type="file"
            accept=".asc,.gpg,.key,text/plain"
            onChange={(event) => readFirst(event.currentTarget, model.chooseGpgKey)}
          />
          {model.gpgKey && <span class="import-chosen"> Key chosen.</span>}
        </div>
      )}
      <PasswordField
        label={pass ? 'Passphrase for the GPG key' : 'Export password'}
        value={model.secret}
        onValue={model.setSecret}
        autoFocus={!pass}
      />
      {keepass && (
        <div class="field">
          <label for={`${id}-key`}>Key file (only if the database uses one)</label>
          <input
            id={`${id}-key`}
            type="file"
            onChange={(event) => readFirst(event.currentTarget, model.chooseKeyFile)}
          />
          {model.keyFile && <span class="import-chosen"> Key file chosen.</span>}
        </div>
      )}
      <OpeningStatus model={model} reading={false} />
      <div class="button-row">
        <Button
          variant="primary"
          busy={model.busy}
          busyLabel="Opening…"
          disabled={model.busy || (pass && !model.gpgKey)}
        >
          Open
        </Button>
        <Button type="button" onClick={model.reset}>
          Cancel
        </Button>
      </div>
    </form>
  );
}
