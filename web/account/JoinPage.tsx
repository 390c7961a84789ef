import { useEffect, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { Link } from '../pageKit/router';
import { getInvitation, type AccountInfo, type Invitation, type Session } from '../core/account';
import { errorMessage } from '../core/errors';
import { Button } from '../ui/Button';
import { failureSentence } from '../ui/runner';
import { SignUpPage } from './SignUpPage';

export interface JoinPageProps {
  me: AccountInfo | null;
  onSignedIn(session: Session): void;
  onSignOut(): void;
}

type Loaded = { invite: Invitation } | { problem: string } | null;

/** The page an invitation link opens: the sign-up wizard for the invited address. */
export function JoinPage({ me, onSignedIn, onSignOut }: JoinPageProps) {
  const { http } = useApp();
  const [token] = useState(() => new URLSearchParams(location.search).get('token') ?? '');
  const [loaded, setLoaded] = useState<Loaded>(null);

  useEffect(() => {
    if (me || !token) return;
    let current = true;
    getInvitation(http, token).then(
      (offer) => current && setLoaded({ invite: { ...offer, token } }),
      (failure: unknown) => current && setLoaded({ problem: failureSentence(failure) }),
    );
    return () => {
      current = false;
    };
  }, [http, me, token]);

  if (me) {
    return (
      <main class="plain-page">
        <p>
          You are signed in as {me.email}. An invitation creates a new account, so sign out first,
          then open the link again.
        </p>
        <Button type="button" onClick={onSignOut}>
          Sign out
        </Button>
      </main>
    );
  }
  const problem = !token
    ? errorMessage({ code: 'invite_invalid' })
    : loaded && 'problem' in loaded
      ? loaded.problem
      : null;
  if (problem) {
    return (
      <main class="plain-page">
        <p role="alert">{problem}</p>
        <Link to="/login">Sign in</Link>
      </main>
    );
  }
  if (!loaded || !('invite' in loaded)) {
    return (
      <main class="plain-page">
        <p role="status">Loading…</p>
      </main>
    );
  }
  return <SignUpPage invite={loaded.invite} onSignedIn={onSignedIn} />;
}
