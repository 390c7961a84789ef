import { useCallback, useEffect, useState } from 'preact/hooks';
import { useApp } from '../app/AppContext';
import { formatMediumDate } from '../core/dates';
import { getKit, type KitDescription } from '../kits/issue';
import { KitWizard } from '../kits/KitWizard';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';

/** The kit half of the emergency-access panel: what the current kit is, and issuing a new one. */
export function EmergencyKitPanel() {
  const { http, session, expired } = useApp();
  const runner = useRunner({ expired });
  const [kit, setKit] = useState<KitDescription | null | undefined>(undefined);
  const [issuing, setIssuing] = useState(false);

  const load = useCallback(() => {
    void runner.run(async () => setKit((await getKit(http)) ?? null));
  }, [http]);
  useEffect(load, [load]);

  if (issuing && session) {
    return (
      <KitWizard
        http={http}
        session={session}
        reissue={kit !== null}
        onDone={() => {
          setIssuing(false);
          load();
        }}
      />
    );
  }

  return (
    <section class="settings-panel" id="emergency" aria-labelledby="emergency-heading">
      <h2 id="emergency-heading">Emergency access</h2>
      <ProblemLine problem={runner.problem} />
      {kit === null && (
        <p>
          You have no emergency kit. Without one, nobody can open your vault if something happens to
          you.
        </p>
      )}
      {kit && (
        <>
          <p>
            Your kit: any {kit.m} of {kit.n} parts,{' '}
            {kit.delayDays > 0
              ? `then a ${kit.delayDays}-day waiting period.`
              : 'no waiting period.'}{' '}
            Issued {formatMediumDate(kit.createdAt)}.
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
    </section>
  );
}
