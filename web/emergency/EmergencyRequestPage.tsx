import { useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { Link } from '../pageKit/router';
import type { Session } from '../core/account';
import { hostOrigin } from '../core/api';
import {
  addRequestPart,
  requestStateText,
  storePart,
  type EmergencyRequest,
} from '../core/emergency';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';
import { ClaimStep } from './ClaimStep';
import { PartField } from './PartField';
import { tabStore } from './requestView';
import { useEmergencyRequest } from './useEmergencyRequest';

export interface EmergencyRequestPageProps {
  code: string;
  session: Session | null;
  onSignedIn(session: Session): void;
}

/** A request's progress, followed while the page is open; the claim once it is released. */
export function EmergencyRequestPage({ code, session, onSignedIn }: EmergencyRequestPageProps) {
  const { http } = useApp();
  const load = useEmergencyRequest(http, code);
  const { request, failure } = load;

  let body;
  if (request) body = <RequestState request={request} load={load} {...{ session, onSignedIn }} />;
  else if (failure) body = <ProblemLine problem={failure} />;
  else body = <p>Loading…</p>;

  return (
    <>
      <h1>Emergency request {code}</h1>
      {body}
    </>
  );
}

interface RequestStateProps {
  request: EmergencyRequest;
  load: ReturnType<typeof useEmergencyRequest>;
  session: Session | null;
  onSignedIn(session: Session): void;
}

function RequestState({ request, load, session, onSignedIn }: RequestStateProps) {
  const text = requestStateText(request, hostOrigin());
  switch (request.state) {
    case 'collecting':
      return <Collecting request={request} load={load} rest={text.rest} />;
    case 'waiting':
      return (
        <>
          <p>
            <strong>{text.lead}</strong>
            {text.rest}
          </p>
          <p>Come back to this page after that. Keep the request code: {request.code}.</p>
        </>
      );
    case 'cancelled':
      return (
        <p>
          <strong>{text.lead}</strong>
          {text.rest}
        </p>
      );
    case 'expired':
      return (
        <p>
          <strong>{text.lead}</strong>
          {text.rest}
          <Link to="/emergency">emergency page</Link>.
        </p>
      );
    case 'released':
      return (
        <ClaimStep
          code={request.code}
          need={request.need}
          session={session}
          onSignedIn={onSignedIn}
        />
      );
  }
}

interface CollectingProps {
  request: EmergencyRequest;
  load: ReturnType<typeof useEmergencyRequest>;
  rest: string;
}

function Collecting({ request, load, rest }: CollectingProps) {
  const app = useApp();
  const { busy, problem, run } = useRunner(app);
  const [part, setPart] = useState('');

  const add = () =>
    run(async () => {
      const answer = await addRequestPart(app.http, request.code, part);
      const store = tabStore();
      if (store) storePart(store, request.code, part);
      setPart('');
      load.show(answer);
    });

  return (
    <>
      <p>
        <strong>{request.have}</strong> of <strong>{request.need}</strong> key parts entered.
      </p>
      <p>{rest}</p>
      <Button type="button" onClick={load.refresh}>
        Refresh
      </Button>
      <form
        class="emergency-form"
        onSubmit={(event) => {
          event.preventDefault();
          void add();
        }}
      >
        <h2>I hold another key part</h2>
        <ProblemLine problem={problem} />
        <PartField
          label="Your key part: the 40 words on your page, in order (or the code under them)"
          rows={5}
          value={part}
          onValue={setPart}
        />
        <Button variant="primary" disabled={busy} busy={busy} busyLabel="Checking…">
          Add my key part
        </Button>
      </form>
    </>
  );
}
