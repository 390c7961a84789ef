import { useState } from 'preact/hooks';
import { SignInPage } from '../account/SignInPage';
import { useApp } from '../pageKit/AppContext';
import { navigate } from '../pageKit/router';
import type { Session } from '../core/account';
import { claimAndGrant, forgetParts, storedParts } from '../core/emergency';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';
import { EmergencySignUp } from './EmergencySignUp';
import { PartsEntry } from './PartsEntry';
import { partsInUse, tabStore } from './requestView';
import { RecoverOwnVault } from './RecoverOwnVault';

export interface ClaimStepProps {
  code: string;
  need: number;
  session: Session | null;
  onSignedIn(session: Session): void;
}

/** Receiving a released vault into one's own account, which may be made or signed into here. */
export function ClaimStep({ code, need, session, onSignedIn }: ClaimStepProps) {
  const app = useApp();
  const { busy, problem, run } = useRunner(app);
  const [typed, setTyped] = useState<string[]>([]);
  const [account, setAccount] = useState<'choose' | 'signUp' | 'signIn'>('choose');
  const [ownVault, setOwnVault] = useState(false);
  const [received, setReceived] = useState<string | null>(null);
  const store = tabStore();
  const stored = store ? storedParts(store, code) : [];
  const parts = () => partsInUse(stored, typed);

  if (ownVault) {
    return (
      <RecoverOwnVault
        code={code}
        need={need}
        stored={stored}
        onBack={() => setOwnVault(false)}
        onSignedIn={onSignedIn}
      />
    );
  }

  if (received !== null) {
    return (
      <>
        <p>
          <strong>Done.</strong> {received}'s vault is now in your Tessalock account, read-only,
          under “Inherited from {received}”. You can read it, download attachments, export it, and
          copy items into your own vault.
        </p>
        <Button variant="primary" onClick={() => navigate('/vault')}>
          Open it
        </Button>
      </>
    );
  }

  const receive = (opened: Session) =>
    run(async () => {
      const { ownerEmail } = await claimAndGrant(app.http, opened, code, parts());
      if (store) forgetParts(store, code);
      setReceived(ownerEmail);
    });

  const entry = <PartsEntry need={need} stored={stored} typed={typed} onTyped={setTyped} />;

  let claim;
  if (session) {
    claim = (
      <form
        class="emergency-form"
        onSubmit={(event) => {
          event.preventDefault();
          void receive(session);
        }}
      >
        <p>Signed in as {session.me.email}.</p>
        {entry}
        <Button variant="primary" disabled={busy} busy={busy} busyLabel="Opening…">
          Receive the vault
        </Button>
      </form>
    );
  } else {
    claim = (
      <>
        {entry}
        <div class="emergency-actions">
          <Button
            aria-expanded={account === 'signUp'}
            onClick={() => setAccount('signUp')}
            type="button"
          >
            Create a free account
          </Button>
          <Button
            aria-expanded={account === 'signIn'}
            onClick={() => setAccount('signIn')}
            type="button"
          >
            I already have an account
          </Button>
        </div>
        {account === 'signIn' && (
          <div class="emergency-account">
            <SignInPage onSignedIn={onSignedIn} Frame={null} />
          </div>
        )}
        {account === 'signUp' && (
          <EmergencySignUp code={code} parts={parts} onSignedIn={onSignedIn} />
        )}
      </>
    );
  }

  return (
    <>
      <p>
        <strong>The vault has been released.</strong> To receive it you need an Tessalock account of
        your own (it is free). The vault is copied to that account, still encrypted, and only your
        browser can open it.
      </p>
      <ProblemLine problem={problem} />
      {claim}
      <p>
        <Button variant="link" onClick={() => setOwnVault(true)}>
          This is my own vault: I forgot my password
        </Button>
      </p>
    </>
  );
}
