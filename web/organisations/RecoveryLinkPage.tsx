import { useEffect, useState } from 'preact/hooks';
import { PasswordPairInput } from '../account/PasswordPairInput';
import { useApp } from '../pageKit/AppContext';
import { navigate } from '../pageKit/router';
import { ApiError, apiBase } from '../core/api';
import { CryptoError, type Bytes } from '../core/crypto';
import {
  getRecoveryLink,
  pollForRecoveryKey,
  setRecoveredPassword,
  startRecoveryLink,
  type RecoveryLink,
  type StartedRecoveryLink,
} from '../core/recovery';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { TextField } from '../ui/TextField';
import { failureSentence, useRunner } from '../ui/runner';

const linkGone =
  'This recovery link has been used, was cancelled, or is more than a day old. Ask your administrator to start a new one.';
const notOpening =
  'What your administrator sent does not open this account. Ask them to cancel this recovery and start a new one.';

/**
 * "Sign in" loads the sign-in page afresh, so that nothing of the recovery
 * stays in memory. The desktop program's window does not load pages by
 * address, so there the App moves to it instead; this page then goes with
 * everything it held.
 */
export function signInAgain(event: MouseEvent, scope: Parameters<typeof apiBase>[0] = globalThis) {
  if (!apiBase(scope)) return;
  event.preventDefault();
  navigate('/login', { replace: true });
}

type Loaded = { link: RecoveryLink } | { failed: true } | null;

/**
 * The page of an administrator-recovery link: the member proves the
 * authenticator code, reads six words to an administrator, waits for the
 * answer, then chooses a new master password. The request key pair and the
 * reset secret live in this page's memory only.
 */
export function RecoveryLinkPage({ token }: { token: string }) {
  const { http } = useApp();
  const { busy, problem, setProblem, run } = useRunner();
  const [loaded, setLoaded] = useState<Loaded>(null);
  const [code, setCode] = useState('');
  const [started, setStarted] = useState<StartedRecoveryLink | null>(null);
  const [vmk, setVmk] = useState<Bytes | null>(null);
  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');
  const [done, setDone] = useState(false);

  useEffect(() => {
    let current = true;
    getRecoveryLink(http, token).then(
      (link) => current && setLoaded({ link }),
      (failure: unknown) => {
        if (!current) return;
        setLoaded({ failed: true });
        if (!(failure instanceof ApiError && failure.status === 404))
          setProblem(failureSentence(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [http, token, setProblem]);

  useEffect(() => {
    if (!started || vmk) return;
    return pollForRecoveryKey(http, token, started, {
      onKey: (key) => {
        setProblem(null);
        setVmk(key);
      },
      onWaiting: () => setProblem(null),
      onFailure: (failure, stopped) => {
        if (!stopped) setProblem(`${failureSentence(failure)} Still waiting: keep this page open.`);
        else setProblem(failure instanceof CryptoError ? notOpening : failureSentence(failure));
      },
    });
  }, [http, token, started, vmk, setProblem]);

  const start = async (event: Event) => {
    event.preventDefault();
    const made = await run(() => startRecoveryLink(http, token, code.replace(/\s+/g, '')));
    if (made) setStarted(made);
  };

  const finish = async (event: Event) => {
    event.preventDefault();
    if (!started || !vmk) return;
    const ok = await run(async () => {
      await setRecoveredPassword(http, token, started, vmk, password);
      return true;
    });
    if (ok) setDone(true);
  };

  const body = () => {
    if (loaded === null) return <p>Loading…</p>;
    if ('failed' in loaded) return <p>{linkGone}</p>;
    if (done) {
      return (
        <p class="notice" role="status">
          Your master password was reset. Every other device was signed out.{' '}
          <a href="/login" onClick={(event) => signInAgain(event)}>
            Sign in
          </a>{' '}
          with the new password.
        </p>
      );
    }
    if (vmk) {
      return (
        <form onSubmit={(event) => void finish(event)}>
          <p class="notice" role="status">
            Your administrator unlocked your account. Choose a new master password.
          </p>
          <PasswordPairInput
            label="New password (at least 10 characters)"
            repeatLabel="New password again"
            value={password}
            repeat={repeat}
            onValue={setPassword}
            onRepeat={setRepeat}
          />
          <Button
            variant="primary"
            disabled={busy || password.length < 10 || password !== repeat}
            busy={busy}
          >
            Set new password
          </Button>
        </form>
      );
    }
    if (started) {
      return (
        <section aria-label="Read to your administrator">
          <p>
            Read these six words to your administrator, by phone or in person. Do not send them by
            email or chat.
          </p>
          <p class="recovery-words" aria-label="Recovery words">
            <strong>{started.words.join(' ')}</strong>
          </p>
          <p>Waiting for your administrator to enter them…</p>
        </section>
      );
    }
    return (
      <form onSubmit={(event) => void start(event)}>
        <p>
          Your administrator started a recovery of <strong>{loaded.link.email}</strong>. Keep this
          page open on the device you will use until the end.
        </p>
        <TextField
          label="The code from your authenticator app"
          value={code}
          onValue={setCode}
          inputMode="numeric"
          autocomplete="one-time-code"
          required
        />
        <Button variant="primary" disabled={busy} busy={busy}>
          Continue
        </Button>
      </form>
    );
  };

  return (
    <main class="plain-page">
      <h1>Recover your account</h1>
      <ProblemLine problem={problem} />
      {body()}
    </main>
  );
}
