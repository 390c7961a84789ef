import { useRef, useState } from 'preact/hooks';
import { withoutSpaces } from '../account/codes';
import { useApp } from '../pageKit/AppContext';
import { requestDeletion } from '../core/account';
import { Button } from '../ui/Button';
import { PasswordField } from '../ui/PasswordField';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';
import { TextField } from '../ui/TextField';
import { useScrollWhileGrowing } from './scrollWhileGrowing';

const openedAtDelete = () => globalThis.location?.hash === '#delete';

/** Asking for the account's deletion, proven by the password and an authenticator code. */
export function DeleteAccountPanel() {
  const app = useApp();
  const runner = useRunner(app);
  const section = useRef<HTMLElement>(null);
  const [open, setOpen] = useState(false);
  const [password, setPassword] = useState('');
  const [code, setCode] = useState('');
  const [understood, setUnderstood] = useState(false);
  useScrollWhileGrowing(section, openedAtDelete());

  const close = () => {
    setOpen(false);
    setPassword('');
    setCode('');
    setUnderstood(false);
  };
  const submit = async (event: Event) => {
    event.preventDefault();
    const session = app.session;
    if (!session) return;
    const dueAt = await runner.run(() => requestDeletion(app.http, session.me, password, code));
    if (dueAt === undefined) {
      // Neither secret is kept after a failed try.
      setPassword('');
      setCode('');
      return;
    }
    close();
    app.deleted(dueAt);
  };

  return (
    <section
      class="settings-panel settings-danger"
      id="delete"
      ref={section}
      aria-labelledby="delete-heading"
    >
      <h2 id="delete-heading">Delete account</h2>
      <p>
        Deleting your account deletes your vaults, passwords, files, devices and emergency
        arrangements. It happens seven days after you ask; until then, signing in lets you keep the
        account.
      </p>
      <p>
        Shared vaults that other people are in stay with them. If you are the last admin of your
        organisation, make someone else an admin first.
      </p>
      {open ? (
        <form class="settings-form" onSubmit={(event) => void submit(event)}>
          <ProblemLine problem={runner.problem} />
          <PasswordField
            label="Master password"
            value={password}
            onValue={setPassword}
            autocomplete="current-password"
            required
            autoFocus
          />
          <TextField
            label="Code from your authenticator app"
            inputMode="numeric"
            autocomplete="one-time-code"
            pattern="[0-9]{6}"
            maxLength={6}
            value={code}
            onValue={(typed) => setCode(withoutSpaces(typed))}
            required
          />
          <label class="settings-check">
            <input
              type="checkbox"
              checked={understood}
              onChange={(event) => setUnderstood(event.currentTarget.checked)}
            />
            I understand that everything in my account will be deleted in seven days
          </label>
          <div class="button-row">
            <Button variant="danger" disabled={runner.busy || !understood} busy={runner.busy}>
              Delete my account
            </Button>
            <Button type="button" onClick={close}>
              Cancel
            </Button>
          </div>
        </form>
      ) : (
        <Button variant="danger" type="button" onClick={() => setOpen(true)}>
          Delete my account…
        </Button>
      )}
    </section>
  );
}
