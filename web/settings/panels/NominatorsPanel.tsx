import { useCallback, useEffect, useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import { navigate } from '../../pageKit/router';
import { formatDateTime } from '../../core/dates';
import {
  claimAsNominee,
  listNominations,
  requestAsNominee,
  type Nomination,
} from '../../core/emergency';
import { Button } from '../../ui/Button';
import { ProblemLine } from '../../ui/ProblemLine';
import { failureSentence, useRunner } from '../../ui/runner';

/** The people who named this account as the one who may open their vault. */
export function NominatorsPanel() {
  const { http, session, expired } = useApp();
  const runner = useRunner({ expired });
  const [nominations, setNominations] = useState<Nomination[]>([]);
  const [asking, setAsking] = useState<string | null>(null);

  const load = useCallback(async () => setNominations(await listNominations(http)), [http]);
  const loadSaid = () =>
    load().catch((failure: unknown) => runner.setProblem(failureSentence(failure, { expired })));
  useEffect(() => {
    void loadSaid();
  }, [load]);
  if (nominations.length === 0 && !runner.problem) return null;

  const ask = async (id: string) => {
    await runner.run(async () => {
      await requestAsNominee(http, id);
      setAsking(null);
    });
    await loadSaid();
  };
  const open = (nomination: Nomination) =>
    runner.run(async () => {
      if (!session) return;
      await claimAsNominee(http, session, nomination);
      navigate('/vault');
    });

  return (
    <section class="settings-panel" aria-labelledby="nominators-heading">
      <h2 id="nominators-heading">People who nominated you</h2>
      <ProblemLine problem={runner.problem} />
      {nominations.map((nomination) => {
        const { ownerEmail: email } = nomination;
        const state = nomination.latest?.state;
        return (
          <div key={nomination.id} class="nomination">
            <p>
              {email} named you as the person who can open their vault if something happens to them.
            </p>
            {state === 'waiting' && (
              <p>
                You asked. It opens on {formatDateTime(nomination.latest!.releaseAt)} unless {email}{' '}
                refuses.
              </p>
            )}
            {state === 'released' && (
              <Button
                type="button"
                variant="primary"
                disabled={runner.busy || !session}
                onClick={() => void open(nomination)}
              >
                Open {email}’s vault
              </Button>
            )}
            {state === 'cancelled' && <p>Your last request was refused or cancelled.</p>}
            {state !== 'waiting' &&
              state !== 'released' &&
              (asking === nomination.id ? (
                <div role="group" aria-label={`Ask for access to ${email}’s vault`}>
                  <p>
                    Only ask if {email} has died or cannot act. They will be emailed straight away
                    and have {nomination.delayDays} days to refuse. Every step is recorded.
                  </p>
                  <Button
                    type="button"
                    variant="danger"
                    disabled={runner.busy}
                    onClick={() => void ask(nomination.id)}
                  >
                    Ask for access
                  </Button>{' '}
                  <Button type="button" onClick={() => setAsking(null)}>
                    Cancel
                  </Button>
                </div>
              ) : (
                <Button
                  type="button"
                  disabled={runner.busy}
                  onClick={() => setAsking(nomination.id)}
                >
                  Ask for access…
                </Button>
              ))}
          </div>
        );
      })}
    </section>
  );
}
