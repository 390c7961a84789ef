import { useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { markVerified, type CheckedPerson } from '../core/sharing';
import { Button } from '../ui/Button';
import { SafetyCodeCheck } from './panelParts';

/** "Check safety code" for someone not checked yet; the words, then "The words match". */
export function VerifyWords({
  person,
  run,
  onDone,
}: {
  person: CheckedPerson & { self?: boolean };
  run<T>(action: () => Promise<T>): Promise<T | undefined>;
  onDone(): unknown;
}) {
  const app = useApp();
  const [open, setOpen] = useState(false);
  if (person.verified || person.self || person.keyChanged) return null;
  if (!open)
    return (
      <Button variant="link" onClick={() => setOpen(true)}>
        Check safety code
      </Button>
    );
  return (
    <SafetyCodeCheck person={person}>
      <Button
        type="button"
        variant="primary"
        onClick={() =>
          void run(async () => {
            if (!app.session) return;
            await markVerified(app.http, app.session, person);
            setOpen(false);
            await onDone();
          })
        }
      >
        The words match
      </Button>
      <Button type="button" onClick={() => setOpen(false)}>
        Not now
      </Button>
    </SafetyCodeCheck>
  );
}
