import { useCallback, useEffect, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import type { OrganisationMember } from '../core/organisations';
import {
  answerRecoveryRequest,
  cancelRecoveryRequest,
  disableTenantRecovery,
  enableTenantRecovery,
  listRecoveryRequests,
  requestMemberRecovery,
  type RecoveryRequest,
} from '../core/recovery';
import { Button } from '../ui/Button';
import { TextField } from '../ui/TextField';
import type { Runner } from '../ui/runner';
import type { LoadedBusiness } from './loadBusiness';
import { loadQuietly } from './loadQuietly';

const stateLines: Partial<Record<RecoveryRequest['state'], string>> = {
  started: 'waiting for them to open the link',
  answered: 'answered; waiting for their new password',
};

/** Administrator recovery: turning it on and off, starting, answering and cancelling requests. */
export function RecoverySection({
  business,
  members,
  runner,
  reload,
}: {
  business: LoadedBusiness;
  members: OrganisationMember[] | null;
  runner: Runner;
  reload(): Promise<void>;
}) {
  const app = useApp();
  const { http, session, setBusiness } = app;
  const on = Boolean((business.tenant?.recovery as { publicKey?: unknown } | null)?.publicKey);
  const [requests, setRequests] = useState<RecoveryRequest[]>([]);
  const [status, setStatus] = useState<string | null>(null);
  const [chosen, setChosen] = useState('');
  const [words, setWords] = useState<Record<string, string>>({});
  const [confirmOff, setConfirmOff] = useState(false);

  const reloadRequests = useCallback(async () => {
    setRequests(on ? await listRecoveryRequests(http) : []);
  }, [http, on]);
  useEffect(() => loadQuietly(runner, app, reloadRequests), [reloadRequests]);

  const act = (action: () => Promise<string>) =>
    void runner.run(async () => {
      const done = await action();
      setStatus(done);
      await Promise.all([reloadRequests(), reload()]);
    });

  const turnOn = () =>
    act(async () => {
      if (session) setBusiness(await enableTenantRecovery(http, session, business));
      return 'Administrator recovery is on. Members are asked the next time they open Tessalock.';
    });
  const turnOff = () =>
    act(async () => {
      if (session) setBusiness(await disableTenantRecovery(http, session));
      setConfirmOff(false);
      return 'Administrator recovery is off.';
    });
  const start = (event: Event) => {
    event.preventDefault();
    act(async () => {
      await requestMemberRecovery(http, chosen);
      setChosen('');
      return 'The recovery link was emailed. When they call with six words, enter them below.';
    });
  };
  const answer = (event: Event, request: RecoveryRequest) => {
    event.preventDefault();
    act(async () => {
      if (session)
        await answerRecoveryRequest(http, session, business, request, words[request.id] ?? '');
      return `${request.email} can now choose a new master password on their device.`;
    });
  };
  const cancel = (request: RecoveryRequest) =>
    act(async () => {
      await cancelRecoveryRequest(http, request.id);
      return `The recovery of ${request.email} was cancelled.`;
    });

  const agreed = (members ?? []).filter((member) => member.recovery && !member.self);

  return (
    <section class="business-section" aria-labelledby="business-recovery">
      <h2 id="business-recovery">Administrator recovery</h2>
      {status && (
        <p class="notice" role="status">
          {status}
        </p>
      )}
      {!on ? (
        <>
          <p>
            Off. Turned on, each member is asked whether admins may reset their master password.
            Those who agree lock their vault key to a recovery key that only admins hold, so an
            admin can then read everything in their account. Members are emailed whenever it is
            used.
          </p>
          <Button
            type="button"
            variant="primary"
            disabled={runner.busy || !business.signing}
            onClick={turnOn}
          >
            Turn on administrator recovery
          </Button>
        </>
      ) : (
        <>
          <p>
            On. Start a recovery for a member who agreed and forgot their master password: they get
            an emailed link, and their new device shows six words for them to read to you.
          </p>
          <form aria-label="Recover" onSubmit={start}>
            <select
              aria-label="Recover"
              value={chosen}
              onChange={(event) => setChosen(event.currentTarget.value)}
            >
              <option value="">Choose someone…</option>
              {agreed.map((member) => (
                <option key={member.id} value={member.id}>
                  {member.email}
                </option>
              ))}
            </select>
            <Button variant="primary" disabled={runner.busy || chosen === ''}>
              Start recovery
            </Button>
          </form>
          <ul class="recovery-requests">
            {requests.map((request) => (
              <li key={request.id} aria-label={`Recovery of ${request.email}`}>
                Recovery of <strong>{request.email}</strong>{' '}
                {request.state === 'keyed' ? (
                  <form class="recovery-answer" onSubmit={(event) => answer(event, request)}>
                    <TextField
                      label="The six words they read to you"
                      autocomplete="off"
                      spellcheck={false}
                      required
                      value={words[request.id] ?? ''}
                      onValue={(typed) => setWords((was) => ({ ...was, [request.id]: typed }))}
                    />
                    <Button variant="primary" disabled={runner.busy}>
                      Unlock their account
                    </Button>
                  </form>
                ) : (
                  <span>{stateLines[request.state] ?? ''}</span>
                )}{' '}
                <Button variant="link" disabled={runner.busy} onClick={() => cancel(request)}>
                  Cancel
                </Button>
              </li>
            ))}
          </ul>
          {confirmOff ? (
            <p>
              Turning it off deletes every member’s agreement; nobody can be recovered until it is
              on again and they agree again.{' '}
              <Button type="button" variant="danger" disabled={runner.busy} onClick={turnOff}>
                Yes, turn it off
              </Button>{' '}
              <Button type="button" onClick={() => setConfirmOff(false)}>
                Keep it on
              </Button>
            </p>
          ) : (
            <Button type="button" disabled={runner.busy} onClick={() => setConfirmOff(true)}>
              Turn off administrator recovery
            </Button>
          )}
        </>
      )}
    </section>
  );
}
