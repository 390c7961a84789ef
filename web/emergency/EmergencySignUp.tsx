import { useState } from 'preact/hooks';
import { TotpSetup } from '../account/TotpSetup';
import { useApp } from '../pageKit/AppContext';
import { confirmSignUpTotp, type Session, type SignUpResult } from '../core/account';
import { signUpForEmergency } from '../core/emergency';
import { ensurePersonalVault } from '../core/operations';
import { Button } from '../ui/Button';
import { PasswordField } from '../ui/PasswordField';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';
import { TextField } from '../ui/TextField';

export interface EmergencySignUpProps {
  code: string;
  /** The parts entered so far, read when the account is made. */
  parts(): string[];
  onSignedIn(session: Session): void;
}

/** A free account for receiving a vault: e-mail and password, then the authenticator. */
export function EmergencySignUp({ code, parts, onSignedIn }: EmergencySignUpProps) {
  const app = useApp();
  const { busy, problem, run } = useRunner(app);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [created, setCreated] = useState<SignUpResult | null>(null);
  const [session, setSession] = useState<Session | null>(null);

  const create = () =>
    run(async () => {
      const result = await signUpForEmergency(app.http, {
        email: email.trim(),
        password,
        code,
        parts: parts(),
      });
      setPassword('');
      setCreated(result);
    });

  /** Confirms the code once, makes a personal vault without the starter folders, hands over. */
  const confirm = (totp: string) =>
    run(async () => {
      let opened = session;
      if (!opened) {
        opened = await confirmSignUpTotp(app.http, created!, totp);
        setSession(opened);
      }
      await ensurePersonalVault(app.http, opened, { folders: [] });
      onSignedIn(opened);
    });

  if (created) {
    return (
      <section class="emergency-account" aria-label="Set up your authenticator">
        <h2>Set up your authenticator</h2>
        <ProblemLine problem={problem} />
        <TotpSetup
          secret={created.totpSecret}
          uri={created.otpauthUri}
          busy={busy}
          onCode={(totp) => void confirm(totp)}
        />
      </section>
    );
  }

  return (
    <form
      class="emergency-form emergency-account"
      onSubmit={(event) => {
        event.preventDefault();
        void create();
      }}
    >
      <ProblemLine problem={problem} />
      <TextField
        label="Your email"
        type="email"
        autocomplete="username"
        value={email}
        onValue={setEmail}
        required
      />
      <PasswordField
        label="Choose a password (at least 10 characters)"
        value={password}
        onValue={setPassword}
        required
        minLength={10}
      />
      <Button variant="primary" disabled={busy}>
        Create account
      </Button>
    </form>
  );
}
