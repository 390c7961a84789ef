import { useCallback, useEffect, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import type { AccountInfo } from '../core/account';
import {
  cancelEmergencyRequest,
  listEmergencyRequests,
  type OwnEmergencyRequest,
} from '../core/emergency';
import { errorMessage } from '../core/errors';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';
import { isActive, RequestAlert } from './panels/EmergencyAccessPanel';
import './settings.css';

/** What a suspended account sees instead of the app; it can still stop anyone opening its vault. */
export function SuspendedPage({ me, onSignOut }: { me: AccountInfo; onSignOut(): void }) {
  const app = useApp();
  const runner = useRunner(app);
  const [requests, setRequests] = useState<OwnEmergencyRequest[] | null>(null);
  const load = useCallback(async () => setRequests(await listEmergencyRequests(app.http)), [app]);
  useEffect(() => {
    void runner.run(load);
  }, [load]);
  return (
    <main class="plain-page account-state" aria-label="Account suspended">
      <h1>Your account is suspended</h1>
      <p>{errorMessage({ code: 'account_suspended' })}</p>
      <p>Signed in as {me.email}.</p>
      <ProblemLine problem={runner.problem} />
      {requests?.filter(isActive).map((request) => (
        <RequestAlert
          key={request.id}
          request={request}
          busy={runner.busy}
          onCancel={() =>
            void runner.run(async () => {
              await cancelEmergencyRequest(app.http, request.id);
              await load();
            })
          }
        />
      ))}
      {requests && !requests.some(isActive) && <p>Nobody is trying to open your vault.</p>}
      <Button type="button" onClick={onSignOut}>
        Sign out
      </Button>
    </main>
  );
}
