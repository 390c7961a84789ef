import { useEffect, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { navigate } from '../pageKit/router';
import { normaliseRequestCode, startEmergency, storePart } from '../core/emergency';
import { partFromHash } from '../kits/printable';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';
import { TextField } from '../ui/TextField';
import { PartField } from './PartField';
import { tabStore } from './requestView';

/** Where holders start a request, or look up one already started. */
export function EmergencyStartPage() {
  const app = useApp();
  const { busy, problem, run } = useRunner(app);
  const [fromQr] = useState(() => partFromHash(location.hash));
  const [email, setEmail] = useState('');
  const [part, setPart] = useState(fromQr ?? '');
  const [scanned, setScanned] = useState(fromQr !== undefined);
  const [code, setCode] = useState('');

  // The part leaves the address bar (and the history entry) as soon as it has been read.
  useEffect(() => {
    if (fromQr !== undefined) navigate('/emergency', { replace: true });
  }, [fromQr]);

  const start = () =>
    run(async () => {
      const request = await startEmergency(app.http, email, part);
      const store = tabStore();
      if (store) storePart(store, request.code, part);
      navigate(`/emergency/r/${encodeURIComponent(request.code)}`);
    });

  const typeInstead = () => {
    setPart('');
    setScanned(false);
  };

  return (
    <>
      <h1>Opening someone's vault in an emergency</h1>
      <p>
        If someone gave you a part of their Tessalock emergency key, and they have died or can no
        longer act, you can start here. You will need <strong>their email address</strong> and{' '}
        <strong>your key part</strong> (the printed page).
      </p>
      <p>
        Nothing opens straight away. Enough key holders have to take part, and there is usually a
        waiting period during which the owner is told and can stop it.
      </p>
      <form
        class="emergency-form"
        onSubmit={(event) => {
          event.preventDefault();
          void start();
        }}
      >
        <ProblemLine problem={problem} />
        <TextField
          label="The owner's email address"
          type="email"
          autocomplete="off"
          value={email}
          onValue={setEmail}
          required
        />
        {scanned ? (
          <p class="emergency-notice">
            Your key part was read from the QR code.{' '}
            <Button variant="link" onClick={typeInstead}>
              Type it instead
            </Button>
          </p>
        ) : (
          <PartField
            label="Your key part: the 40 words on your page, in order (or the code under them)"
            rows={5}
            value={part}
            onValue={setPart}
          />
        )}
        <Button variant="primary" disabled={busy} busy={busy} busyLabel="Checking…">
          Enter my key part
        </Button>
      </form>
      <form
        class="emergency-form"
        onSubmit={(event) => {
          event.preventDefault();
          navigate(`/emergency/r/${encodeURIComponent(normaliseRequestCode(code))}`);
        }}
      >
        <h2>Already started?</h2>
        <TextField
          label="Request code"
          placeholder="XXXX-XXXX-XXXX-XXXX"
          autocomplete="off"
          value={code}
          onValue={setCode}
          required
        />
        <Button>Check progress</Button>
      </form>
    </>
  );
}
