import { useEffect, useState } from 'preact/hooks';
import { lookupUser, type CheckedPerson } from '../core/sharing';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { SafetyCodeCheck } from './panelParts';
import { useRun } from './useRun';
import './panels.css';

/** The safety code with one person, to compare without deciding anything. */
export function SafetyCodePanel({ email, onClose }: { email: string; onClose(): void }) {
  const { app, problem, run } = useRun();
  const [person, setPerson] = useState<CheckedPerson | null>(null);
  useEffect(() => {
    setPerson(null);
    void run(async () => {
      if (app.session) setPerson(await lookupUser(app.http, app.session, email));
    });
  }, [email]);
  return (
    <section class="card sharing-panel" role="dialog" aria-label={`Safety code with ${email}`}>
      <div class="sharing-panel-head">
        <h2>Safety code</h2>
        <Button type="button" onClick={onClose}>
          Close
        </Button>
      </div>
      <ProblemLine problem={problem} />
      {person && <SafetyCodeCheck person={person} />}
    </section>
  );
}
