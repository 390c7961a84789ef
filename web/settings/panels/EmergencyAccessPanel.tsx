import { useCallback, useEffect, useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import { formatDateTime, formatMediumDate } from '../../core/dates';
import {
  cancelEmergencyRequest,
  listEmergencyRequests,
  type OwnEmergencyRequest,
} from '../../core/emergency';
import { getKit, type KitDescription } from '../../kits/issue';
import { KitWizard } from '../../kits/KitWizard';
import { Button } from '../../ui/Button';
import { ProblemLine } from '../../ui/ProblemLine';
import { useRunner } from '../../ui/runner';
import { NomineePanel } from './NomineePanel';

/** A request someone can still complete: collecting key parts or waiting to open. */
export const isActive = (request: OwnEmergencyRequest) =>
  request.state === 'collecting' || request.state === 'waiting';

/** The alert of one active request, with its own way to stop it. */
export function RequestAlert({
  request,
  busy,
  onCancel,
}: {
  request: OwnEmergencyRequest;
  busy: boolean;
  onCancel(): void;
}) {
  const opens = `It opens on ${formatDateTime(request.releaseAt)} unless you stop it.`;
  return (
    <div class="emergency-alert" role="alert">
      {request.kind === 'nominee' ? (
        <>
          <p>
            <strong>Your nominated partner has asked to open your vault.</strong>
          </p>
          <p>{opens}</p>
        </>
      ) : (
        <>
          <p>
            <strong>Someone has started opening your vault.</strong>
          </p>
          <p>
            {request.state === 'waiting'
              ? `All ${request.need} key parts have been entered. ${opens}`
              : `${request.have} of ${request.need} key parts entered so far.`}
          </p>
        </>
      )}
      <Button type="button" variant="danger" disabled={busy} onClick={onCancel}>
        Cancel — I'm fine
      </Button>
      <p>
        If you did not expect this, cancel it, then issue a new kit below: whoever started it has at
        least one of your key parts.
      </p>
    </div>
  );
}

/** Emergency access: requests under way, the user's kit, the nominated partner and past requests. */
export function EmergencyAccessPanel() {
  const { http, session, expired } = useApp();
  const runner = useRunner({ expired });
  const [kit, setKit] = useState<KitDescription | null | undefined>(undefined);
  const [requests, setRequests] = useState<OwnEmergencyRequest[]>([]);
  const [issuing, setIssuing] = useState(false);

  const load = useCallback(
    () =>
      runner.run(async () => {
        const [listed, current] = await Promise.all([listEmergencyRequests(http), getKit(http)]);
        setRequests(listed);
        setKit(current ?? null);
      }),
    [http],
  );
  useEffect(() => {
    void load();
  }, [load]);

  if (issuing && session) {
    return (
      <KitWizard
        http={http}
        session={session}
        reissue={!!kit}
        onDone={() => {
          setIssuing(false);
          void load();
        }}
      />
    );
  }

  const cancel = async (id: string) => {
    await runner.run(() => cancelEmergencyRequest(http, id));
    await load();
  };
  const past = requests.filter((request) => !isActive(request));

  return (
    <section class="settings-panel" id="emergency" aria-labelledby="emergency-heading">
      <h2 id="emergency-heading">Emergency access</h2>
      <ProblemLine problem={runner.problem} />
      {requests.filter(isActive).map((request) => (
        <RequestAlert
          key={request.id}
          request={request}
          busy={runner.busy}
          onCancel={() => void cancel(request.id)}
        />
      ))}
      {kit === null && (
        <p>
          You have no emergency kit. Without one, nobody can open your vault if something happens to
          you.
        </p>
      )}
      {kit && (
        <>
          <p>
            {`Your kit: any ${kit.m} of ${kit.n} parts, `}
            {kit.delayDays > 0
              ? `then a ${kit.delayDays}-day waiting period.`
              : 'no waiting period.'}
            {` Issued ${formatMediumDate(kit.createdAt)}.`}
          </p>
          <ul>
            {kit.parts.map((part) => (
              <li key={part.x}>
                Part {part.x}: {part.holderLabel}
              </li>
            ))}
          </ul>
        </>
      )}
      {kit !== undefined && (
        <Button type="button" disabled={!session || runner.busy} onClick={() => setIssuing(true)}>
          {kit ? 'Issue a new kit' : 'Set up an emergency kit'}
        </Button>
      )}
      <NomineePanel />
      {past.length > 0 && (
        <details>
          <summary>Past requests</summary>
          <ul>
            {past.map((request) => (
              <li key={request.id}>
                {formatDateTime(request.createdAt)}
                {request.kind === 'nominee' ? ': nominated partner' : ': key parts'},{' '}
                {request.state}
              </li>
            ))}
          </ul>
        </details>
      )}
    </section>
  );
}
