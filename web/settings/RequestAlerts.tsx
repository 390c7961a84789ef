import { formatDateTime } from '../core/dates';
import type { OwnEmergencyRequest } from '../core/emergency';
import { Button } from '../ui/Button';

/** A request someone else can still complete: collecting key parts or waiting to open. */
export const isActiveRequest = (request: OwnEmergencyRequest): boolean =>
  request.state === 'collecting' || request.state === 'waiting';

function alertText(request: OwnEmergencyRequest): [string, string] {
  if (request.kind === 'nominee')
    return [
      'Your nominated partner has asked to open your vault.',
      `It opens on ${formatDateTime(request.releaseAt)} unless you stop it.`,
    ];
  return [
    'Someone has started opening your vault.',
    request.state === 'waiting'
      ? `All ${request.need} key parts have been entered. It opens on ${formatDateTime(request.releaseAt)} unless you stop it.`
      : `${request.have} of ${request.need} key parts entered so far.`,
  ];
}

/** One alert per active emergency request, each with its own way to stop it. */
export function RequestAlerts({
  requests,
  busy,
  onCancel,
}: {
  requests: readonly OwnEmergencyRequest[];
  busy: boolean;
  onCancel(request: OwnEmergencyRequest): void;
}) {
  return (
    <>
      {requests.filter(isActiveRequest).map((request) => {
        const [lead, rest] = alertText(request);
        return (
          <div key={request.id} class="settings-alert" role="alert">
            <p>
              <strong>{lead}</strong> {rest}
            </p>
            <Button
              variant="danger"
              type="button"
              disabled={busy}
              onClick={() => onCancel(request)}
            >
              Cancel — I'm fine
            </Button>
            <p>
              If you did not expect this, cancel it, then issue a new kit below: whoever started it
              has at least one of your key parts.
            </p>
          </div>
        );
      })}
    </>
  );
}
