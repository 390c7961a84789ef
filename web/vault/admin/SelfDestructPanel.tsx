import { useId, useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import { setDestroyAfter } from '../../core/operations';
import { Button } from '../../ui/Button';
import { ProblemLine } from '../../ui/ProblemLine';
import { TextField } from '../../ui/TextField';
import type { PageVault } from '../page/seams';
import {
  confirmationText,
  confirmed,
  countdownLine,
  fromLocalInput,
  graceOptions,
  setTimeLine,
  startingTime,
} from './adminRules';
import './admin.css';

export interface SelfDestructPanelProps {
  vault: PageVault;
  run: <T>(action: () => Promise<T>) => Promise<T | undefined>;
  busy: boolean;
  onClose: () => void;
  onChanged: (vault: PageVault) => void;
}

/** "Self-destruct": destroys a personal vault after a chosen time, with an optional grace. */
export function SelfDestructPanel({
  vault,
  run,
  busy,
  onClose,
  onChanged,
}: SelfDestructPanelProps) {
  const { http } = useApp();
  const ownId = useId();
  const [at, setAt] = useState(() => startingTime(vault.destroyAfter));
  const [grace, setGrace] = useState(String(vault.destroyGraceMinutes ?? 0));
  const [typed, setTyped] = useState('');
  const [problem, setProblem] = useState<string | null>(null);
  const name = confirmationText(vault);

  const submit = (event: Event) => {
    event.preventDefault();
    const when = fromLocalInput(at);
    if (!when) return setProblem('Choose a date and time.');
    setProblem(null);
    void run(async () => {
      onChanged(await setDestroyAfter(http, vault, when, Number(grace)));
      setTyped('');
    });
  };
  const cancelDestruct = () =>
    void run(async () => onChanged(await setDestroyAfter(http, vault, null, 0)));

  return (
    <section class="card admin-panel" aria-label="Self-destruct">
      <h2>Self-destruct</h2>
      <p>
        For things nobody should ever see. After the time you choose, the next time your keys reach
        the server, <strong>{name}</strong> and everything in it is destroyed for good. There is no
        undo and no backup. Until then it opens as normal.
      </p>
      {vault.destroyPendingAt && (
        <p class="notice" role="status">
          {countdownLine(vault.destroyPendingAt)}
        </p>
      )}
      {vault.destroyAfter && (
        <p role="status">
          {setTimeLine(vault.destroyAfter, vault.destroyGraceMinutes ?? 0)}
          <Button type="button" variant="link" disabled={busy} onClick={cancelDestruct}>
            Cancel the self-destruct
          </Button>
        </p>
      )}
      <form onSubmit={submit}>
        <TextField
          label="Destroy after"
          type="datetime-local"
          step={60}
          value={at}
          onValue={setAt}
          required
        />
        <div class="field">
          <label for={`grace-${ownId}`}>Time to cancel once the keys are used after that</label>
          <select
            id={`grace-${ownId}`}
            value={grace}
            onChange={(event) => setGrace(event.currentTarget.value)}
          >
            {graceOptions.map((option) => (
              <option key={option.minutes} value={String(option.minutes)}>
                {option.label}
              </option>
            ))}
            {!graceOptions.some((option) => String(option.minutes) === grace) && (
              <option value={grace}>{grace} minutes</option>
            )}
          </select>
        </div>
        <p class="field-hint">
          With a delay, using your keys late starts a countdown instead of destroying the vault, so
          you can still open it and cancel if you needed it back.
        </p>
        <TextField
          label="Type the vault’s name to confirm"
          aria-label="Type the vault name"
          value={typed}
          onValue={setTyped}
          autocomplete="off"
        />
        <ProblemLine problem={problem} />
        <div class="admin-actions">
          <Button variant="danger" disabled={busy || !confirmed(typed, vault)}>
            Set self-destruct
          </Button>
          <Button type="button" onClick={onClose}>
            Close
          </Button>
        </div>
      </form>
    </section>
  );
}
