import { useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { Link, navigate } from '../pageKit/router';
import {
  confirmSignUpTotp,
  signUp,
  type Invitation,
  type Session,
  type SignUpResult,
} from '../core/account';
import { createBuiltinFolders } from '../core/checklists';
import { ensurePersonalVault } from '../core/operations';
import { KitWizard } from '../kits/KitWizard';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';
import { TextField } from '../ui/TextField';
import { PasswordPairInput, passwordsDiffer } from './PasswordPairInput';
import { SignInFrame } from './SignInFrame';
import { TotpSetup } from './TotpSetup';

export interface SignUpPageProps {
  onSignedIn(session: Session): void;
  invite?: Invitation | null;
}

/** What a role invited into a household will be able to do. */
export const roleIntros: Record<Invitation['role'], string> = {
  admin: 'You will manage this household: invite people and choose their roles.',
  member: 'You will have a vault of your own, and can share folders with the household.',
  beneficiary: 'You will receive what people share with you, and what is left to you. It is free.',
};

const STEPS = ['Account', 'Authenticator', 'Emergency kit'] as const;
type StepName = (typeof STEPS)[number];

/** A beneficiary has no vault of their own to recover, so no emergency kit either. */
const stepsFor = (invite: Invitation | null): readonly StepName[] =>
  invite?.role === 'beneficiary' ? STEPS.slice(0, 2) : STEPS;

/** Where the wizard is: done steps ticked, the current one marked. */
function Progress({ steps, current }: { steps: readonly StepName[]; current: StepName }) {
  const at = steps.indexOf(current);
  return (
    <ol class="signup-progress" aria-label="Signup progress">
      {steps.map((name, index) => (
        <li key={name} aria-current={index === at ? 'step' : undefined}>
          <span class="signup-progress-mark">{index < at ? '✓' : index + 1}</span> {name}
        </li>
      ))}
    </ol>
  );
}

/**
 * Creating an account: the account itself, its authenticator, then its first
 * emergency kit; ends at /vault with the personal vault in place.
 */
export function SignUpPage({ onSignedIn, invite = null }: SignUpPageProps) {
  const app = useApp();
  const { http } = app;
  const { busy, problem, run } = useRunner(app);
  const [stepName, setStepName] = useState<StepName>('Account');
  const [email, setEmail] = useState(invite?.email ?? '');
  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');
  const [created, setCreated] = useState<SignUpResult | null>(null);
  const [session, setSession] = useState<Session | null>(null);
  const steps = stepsFor(invite);

  const createAccount = () =>
    run(async () => {
      const result = await signUp(http, {
        email: email.trim(),
        password,
        ...(invite ? { inviteToken: invite.token } : {}),
      });
      setPassword('');
      setRepeat('');
      setCreated(result);
      setStepName('Authenticator');
    });

  /** Makes the personal vault with its checklist lists, hands the session up and opens the vault. */
  const finish = async (opened: Session) => {
    await ensurePersonalVault(http, opened, { after: createBuiltinFolders(http) });
    onSignedIn(opened);
    navigate('/vault');
  };

  /** Confirms the code (once); a beneficiary is done then, anybody else makes a kit next. */
  const confirm = (code: string) =>
    run(async () => {
      let opened = session;
      if (!opened) {
        opened = await confirmSignUpTotp(http, created!, code);
        setSession(opened);
      }
      if (steps.includes('Emergency kit')) setStepName('Emergency kit');
      else await finish(opened);
    });

  if (stepName === 'Emergency kit' && session) {
    return (
      <SignInFrame wide>
        <Progress steps={steps} current="Emergency kit" />
        <ProblemLine problem={problem} />
        <KitWizard http={http} session={session} onDone={() => void run(() => finish(session))} />
      </SignInFrame>
    );
  }

  if (stepName === 'Authenticator' && created) {
    return (
      <SignInFrame>
        <Progress steps={steps} current="Authenticator" />
        <h1>Set up your authenticator</h1>
        <ProblemLine problem={problem} />
        <TotpSetup
          secret={created.totpSecret}
          uri={created.otpauthUri}
          busy={busy}
          onCode={(code) => void confirm(code)}
        />
      </SignInFrame>
    );
  }

  return (
    <SignInFrame>
      {invite ? (
        <>
          <h1>Join {invite.tenantName} on Tessalock</h1>
          <p>{roleIntros[invite.role]}</p>
        </>
      ) : (
        <h1 class="sr-only">Create your Tessalock</h1>
      )}
      <ProblemLine problem={problem} />
      <form
        class="signin-form"
        onSubmit={(event) => {
          event.preventDefault();
          void createAccount();
        }}
      >
        <TextField
          label="Email"
          type="email"
          autocomplete="username"
          value={email}
          onValue={setEmail}
          readOnly={!!invite}
          required
        />
        <PasswordPairInput
          label="Password (at least 10 characters)"
          repeatLabel="Password again"
          value={password}
          repeat={repeat}
          onValue={setPassword}
          onRepeat={setRepeat}
        />
        <p class="signup-warning">
          Only you know this password. If you forget it <em>and</em> lose your emergency kit, nobody
          can open your vault, not even Tessalock.
        </p>
        <Button
          variant="primary"
          disabled={busy || passwordsDiffer(password, repeat)}
          busy={busy}
          busyLabel="Creating…"
        >
          {invite ? 'Join' : 'Create my vault'}
        </Button>
      </form>
      {!invite && (
        <p class="signin-links">
          Already have one? <Link to="/login">Sign in</Link>
        </p>
      )}
    </SignInFrame>
  );
}
