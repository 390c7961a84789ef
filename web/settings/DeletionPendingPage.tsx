import { useApp } from '../pageKit/AppContext';
import { cancelDeletion, fetchMe, type AccountInfo } from '../core/account';
import { formatLongDate } from '../core/dates';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';
import './settings.css';

export interface DeletionPendingPageProps {
  me: AccountInfo;
  onKept(me: AccountInfo): void;
  onSignOut(): void;
}

/** What an account whose deletion is pending sees instead of the app: keeping it, or signing out. */
export function DeletionPendingPage({ me, onKept, onSignOut }: DeletionPendingPageProps) {
  const app = useApp();
  const runner = useRunner(app);
  const keep = () =>
    void runner.run(async () => {
      await cancelDeletion(app.http);
      const kept = await fetchMe(app.http);
      if (kept) onKept(kept);
    });
  return (
    <main class="plain-page account-state" aria-label="Account being deleted">
      <h1>This account is being deleted</h1>
      <p>
        Everything in it will be deleted on {formatLongDate(me.deletionDueAt)}. Until then you can
        keep it.
      </p>
      <p>
        Signed in as {me.email}. Your devices were signed out when the deletion started; after
        keeping the account, sign in on each of them again.
      </p>
      <ProblemLine problem={runner.problem} />
      <div class="button-row">
        <Button variant="primary" type="button" disabled={runner.busy} onClick={keep}>
          Keep my account
        </Button>
        <Button type="button" disabled={runner.busy} onClick={onSignOut}>
          Sign out
        </Button>
      </div>
    </main>
  );
}
