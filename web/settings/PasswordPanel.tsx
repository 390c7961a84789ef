import { useState } from 'preact/hooks';
import { PasswordPairInput, passwordsDiffer } from '../account/PasswordPairInput';
import { useApp } from '../pageKit/AppContext';
import { changeMasterPassword } from '../core/account';
import { Button } from '../ui/Button';
import { PasswordField } from '../ui/PasswordField';
import { Problem, useRunner } from '../ui/runner';

export const PASSWORD_CHANGED = 'Password changed. Your emergency kit still works.';

/** The service's answer to a wrong current password, said for a form that asks for no e-mail. */
export const WRONG_CURRENT_PASSWORD = 'That is not your current password. Type it again.';

const wrongPassword = (failure: unknown) =>
  (failure as { code?: unknown } | null)?.code === 'bad_credentials';

export const tooWeakSentence = (score: number): string =>
  `Your organisation asks for a stronger password than this (strength ${score} of 4). Try a longer one, or several unrelated words.`;

/** Changing the master password; an organisation's minimum strength is checked before anything is sent. */
export function PasswordPanel() {
  const app = useApp();
  const runner = useRunner(app);
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [repeat, setRepeat] = useState('');
  const [done, setDone] = useState(false);
  const minScore = app.policy.masterPasswordMinScore;

  const submit = async (event: Event) => {
    event.preventDefault();
    setDone(false);
    const session = app.session;
    if (!session) return;
    const changed = await runner.run(async () => {
      if (minScore > 0) {
        const { strength } = await import('../core/health/strength');
        const { score } = strength(next);
        if (score < minScore) throw new Problem(tooWeakSentence(score));
      }
      return changeMasterPassword(app.http, session, current, next).catch((failure: unknown) => {
        throw wrongPassword(failure) ? new Problem(WRONG_CURRENT_PASSWORD) : failure;
      });
    });
    if (!changed) return;
    app.setSession(changed);
    setCurrent('');
    setNext('');
    setRepeat('');
    setDone(true);
  };

  const line = runner.problem ?? (done ? PASSWORD_CHANGED : null);
  return (
    <section class="settings-panel" aria-labelledby="password-heading">
      <h2 id="password-heading">Password</h2>
      <form class="settings-form" onSubmit={(event) => void submit(event)}>
        <PasswordField
          label="Current password"
          value={current}
          onValue={setCurrent}
          autocomplete="current-password"
          required
        />
        <PasswordPairInput
          label="New password"
          repeatLabel="New password again"
          value={next}
          repeat={repeat}
          onValue={setNext}
          onRepeat={setRepeat}
        />
        <div class="button-row">
          <Button
            variant="primary"
            disabled={runner.busy || passwordsDiffer(next, repeat)}
            busy={runner.busy}
          >
            Change password
          </Button>
        </div>
        <p
          role="status"
          class={line ? (runner.problem ? 'problem-line' : 'notice-line') : 'sr-only'}
        >
          {line}
        </p>
      </form>
    </section>
  );
}
