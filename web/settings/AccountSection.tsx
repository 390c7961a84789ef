import { useApp } from '../pageKit/AppContext';
import { Button } from '../ui/Button';

/** Who is signed in, and signing out. */
export function AccountSection() {
  const { session, signOut } = useApp();
  return (
    <section class="settings-panel" aria-labelledby="your-account-heading">
      <h2 id="your-account-heading">Your account</h2>
      <p>Signed in as {session?.me.email}.</p>
      <p>Signing out locks every vault on this computer.</p>
      <Button type="button" onClick={() => void signOut()}>
        Sign out
      </Button>
    </section>
  );
}
