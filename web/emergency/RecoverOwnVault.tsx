import { useState } from 'preact/hooks';
import { withoutSpaces } from '../account/codes';
import { PasswordPairInput, passwordsDiffer } from '../account/PasswordPairInput';
import { useApp } from '../pageKit/AppContext';
import { navigate } from '../pageKit/router';
import type { Session } from '../core/account';
import { forgetParts, recoverOwnVault } from '../core/emergency';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';
import { TextField } from '../ui/TextField';
import { PartsEntry } from './PartsEntry';
import { partsInUse, tabStore } from './requestView';

export interface RecoverOwnVaultProps {
  code: string;
  need: number;
  stored: readonly string[];
  onBack(): void;
  onSignedIn(session: Session): void;
}

/** The owner back in with the kit's parts, the authenticator and a new master password. */
export function RecoverOwnVault({ code, need, stored, onBack, onSignedIn }: RecoverOwnVaultProps) {
  const app = useApp();
  const { busy, problem, run } = useRunner(app);
  const [typed, setTyped] = useState<string[]>([]);
  const [totp, setTotp] = useState('');
  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');

  const recover = () =>
    run(async () => {
      const session = await recoverOwnVault(app.http, {
        code,
        parts: partsInUse(stored, typed),
        totpCode: withoutSpaces(totp),
        newPassword: password,
      });
      const store = tabStore();
      if (store) forgetParts(store, code);
      setPassword('');
      setRepeat('');
      onSignedIn(session);
      navigate('/vault');
    });

  return (
    <form
      class="emergency-form"
      onSubmit={(event) => {
        event.preventDefault();
        void recover();
      }}
    >
      <h2>Recover my own vault</h2>
      <p>Enter your key parts, a code from your authenticator app, and a new password.</p>
      <ProblemLine problem={problem} />
      <PartsEntry need={need} stored={stored} typed={typed} onTyped={setTyped} />
      <TextField
        label="Code from your authenticator app"
        inputMode="numeric"
        autocomplete="one-time-code"
        value={totp}
        onValue={setTotp}
        required
      />
      <PasswordPairInput
        label="New password"
        repeatLabel="New password again"
        value={password}
        repeat={repeat}
        onValue={setPassword}
        onRepeat={setRepeat}
      />
      <div class="emergency-actions">
        <Button type="button" disabled={busy} onClick={onBack}>
          Back
        </Button>
        <Button variant="primary" disabled={busy || passwordsDiffer(password, repeat)} busy={busy}>
          Recover
        </Button>
      </div>
    </form>
  );
}
