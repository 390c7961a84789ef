import { useCallback, useEffect, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { formatMediumDate } from '../core/dates';
import {
  addAccountPasskey,
  listAccountPasskeys,
  passkeysSupported,
  removeAccountPasskey,
  type AccountPasskey,
} from '../core/passkeys';
import { Button } from '../ui/Button';
import { PasswordField } from '../ui/PasswordField';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';
import { TextField } from '../ui/TextField';

const passkeyLine = (passkey: AccountPasskey): string =>
  `added ${formatMediumDate(passkey.addedAt)}` +
  (passkey.lastUsedAt ? `, last used ${formatMediumDate(passkey.lastUsedAt)}` : '');

/** The account's passkeys; shown only where the service offers them and the browser can make them. */
export function PasskeysPanel({ supported = passkeysSupported() }: { supported?: boolean }) {
  const app = useApp();
  const runner = useRunner(app);
  const [passkeys, setPasskeys] = useState<AccountPasskey[] | null>(null);
  const [adding, setAdding] = useState(false);
  const [label, setLabel] = useState('');
  const [password, setPassword] = useState('');

  const load = useCallback(async () => {
    const listed = await listAccountPasskeys(app.http);
    setPasskeys(listed.offered ? listed.passkeys : null);
  }, [app.http]);
  useEffect(() => {
    if (supported) void runner.run(load);
  }, [supported, load]);

  if (!supported || passkeys === null) return null;

  const close = () => {
    setAdding(false);
    setLabel('');
    setPassword('');
  };
  const add = async (event: Event) => {
    event.preventDefault();
    const session = app.session;
    if (!session) return;
    await runner.run(async () => {
      await addAccountPasskey(app.http, session, { password, label: label.trim() });
      close();
      await load();
    });
  };

  return (
    <section class="settings-panel" aria-labelledby="passkeys-heading">
      <h2 id="passkeys-heading">Passkeys</h2>
      <p>
        A passkey on your phone, laptop or security key can replace the authenticator code when you
        sign in. You still need your password: it is what opens your vault.
      </p>
      <ProblemLine problem={runner.problem} />
      <ul class="settings-list">
        {passkeys.map((passkey) => (
          <li key={passkey.id}>
            <span>
              <strong>{passkey.label}</strong> {passkeyLine(passkey)}
            </span>
            <Button
              type="button"
              aria-label={`Remove ${passkey.label}`}
              disabled={runner.busy}
              onClick={() =>
                void runner.run(async () => {
                  await removeAccountPasskey(app.http, passkey.id);
                  await load();
                })
              }
            >
              Remove
            </Button>
          </li>
        ))}
      </ul>
      {adding ? (
        <form class="settings-form" onSubmit={(event) => void add(event)}>
          <TextField
            label="Name for this passkey, e.g. “My phone”"
            value={label}
            onValue={setLabel}
            required
            maxLength={60}
            autoFocus
          />
          <PasswordField
            label="Your password"
            value={password}
            onValue={setPassword}
            autocomplete="current-password"
            required
          />
          <div class="button-row">
            <Button variant="primary" disabled={runner.busy} busy={runner.busy}>
              Continue
            </Button>
            <Button type="button" onClick={close}>
              Cancel
            </Button>
          </div>
        </form>
      ) : (
        <Button type="button" disabled={runner.busy} onClick={() => setAdding(true)}>
          Add a passkey
        </Button>
      )}
    </section>
  );
}
