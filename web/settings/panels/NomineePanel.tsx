import { useCallback, useEffect, useId, useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import { getNominee, removeNominee, setNominee, type Nominee } from '../../core/emergency';
import { AddPerson } from '../../sharing/AddPerson';
import { Button } from '../../ui/Button';
import { ProblemLine } from '../../ui/ProblemLine';
import { failureSentence, useRunner } from '../../ui/runner';

/** The waiting periods a nominee request can have, in days. */
export const nomineeDelays: readonly number[] = [3, 7, 14, 30];
const DEFAULT_DELAY = 7;

/** The one person who may ask to open the vault without key parts. */
export function NomineePanel() {
  const { http, session, expired } = useApp();
  const runner = useRunner({ expired });
  // undefined until loaded; null when nobody is named.
  const [nominee, setShown] = useState<Nominee | null | undefined>(undefined);
  const [changing, setChanging] = useState(false);
  const [removing, setRemoving] = useState(false);
  const [delay, setDelay] = useState(DEFAULT_DELAY);
  const selectId = useId();

  const load = useCallback(async () => {
    setShown((await getNominee(http)) ?? null);
  }, [http]);
  useEffect(() => {
    load().catch((failure: unknown) => runner.setProblem(failureSentence(failure, { expired })));
  }, [load]);
  if (nominee === undefined && !runner.problem) return null;

  const formOpen = nominee === null || changing;
  return (
    <div role="group" aria-labelledby={`${selectId}-heading`} class="nominee-panel">
      <h3 id={`${selectId}-heading`}>Nominated partner</h3>
      <ProblemLine problem={runner.problem} />
      <p>
        One person you trust can ask to open your vault without any key parts. You are emailed at
        once and have the waiting period to refuse; if you do not answer, they get in. It works
        alongside your kit.
      </p>
      {nominee && !changing && (
        <>
          <p>
            {nominee.email} can ask. You have {nominee.delayDays} days to refuse.
          </p>
          {removing ? (
            <p>
              <Button
                type="button"
                variant="danger"
                disabled={runner.busy}
                onClick={() =>
                  void runner.run(async () => {
                    await removeNominee(http);
                    setRemoving(false);
                    await load();
                  })
                }
              >
                Remove {nominee.email} as nominee
              </Button>{' '}
              <Button type="button" onClick={() => setRemoving(false)}>
                Keep
              </Button>
            </p>
          ) : (
            <p>
              <Button
                type="button"
                disabled={runner.busy}
                onClick={() => {
                  setDelay(nominee.delayDays);
                  setChanging(true);
                }}
              >
                Change
              </Button>{' '}
              <Button type="button" disabled={runner.busy} onClick={() => setRemoving(true)}>
                Remove
              </Button>
            </p>
          )}
        </>
      )}
      {formOpen && session && (
        <>
          <AddPerson
            what="nominate"
            busy={runner.busy}
            run={runner.run}
            extra={
              <p>
                <label for={selectId}>Waiting period</label>{' '}
                <select
                  id={selectId}
                  value={String(delay)}
                  onChange={(event) => setDelay(Number(event.currentTarget.value))}
                >
                  {nomineeDelays.map((days) => (
                    <option key={days} value={String(days)}>
                      {days} days
                    </option>
                  ))}
                </select>
              </p>
            }
            onPerson={async (person) => {
              await setNominee(http, session, person, delay);
              setChanging(false);
              await load();
            }}
          />
          {changing && (
            <Button type="button" onClick={() => setChanging(false)}>
              Cancel
            </Button>
          )}
        </>
      )}
    </div>
  );
}
