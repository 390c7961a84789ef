import type { ComponentChildren, ComponentType } from 'preact';
import { useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { Link } from '../pageKit/router';
import {
  finishPhoneSignIn,
  sessionFromSignIn,
  startSignIn,
  submitSignInCode,
  type AccountInfo,
  type Session,
  type SignInStep,
} from '../core/account';
import { passkeysSupported, signInWithPasskey } from '../core/passkeys';
import {
  cancelPhoneSignIn,
  pollPhoneSignIn,
  startPhoneFreeSignIn,
  startPhoneSignIn,
  type PhoneFreeSignInRequest,
  type PhoneSignInRequest,
} from '../core/phone';
import { browserDeviceName } from '../core/webDevice';
import { Button } from '../ui/Button';
import { PasswordField } from '../ui/PasswordField';
import { ProblemLine } from '../ui/ProblemLine';
import { Problem, useRunner } from '../ui/runner';
import { TextField } from '../ui/TextField';
import { withoutSpaces } from './codes';
import { PhoneWait } from './PhoneWait';
import { SignInFrame } from './SignInFrame';
import { TotpSetup } from './TotpSetup';
import { usePhoneWait } from './usePhoneWait';

export interface SignInPageProps {
  onSignedIn(session: Session): void;
  /** The page around the form; null shows the form alone (the emergency pages). */
  Frame?: ComponentType<{ children: ComponentChildren }> | null;
}

const DENIED = 'The request was denied on your phone. Use your code instead.';
const NO_ANSWER = 'Your phone did not answer in time. Try again, or use your code.';

/** Signing in: e-mail and password, then the code, a passkey or the phone. */
export function SignInPage({ onSignedIn, Frame = SignInFrame }: SignInPageProps) {
  const app = useApp();
  const { http } = app;
  const { busy, problem, setProblem, run } = useRunner(app);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [step, setStep] = useState<SignInStep | null>(null);
  const [code, setCode] = useState('');
  const phone = usePhoneWait<PhoneSignInRequest>();

  const signIn = () =>
    run(async () => {
      const next = await startSignIn(http, email.trim(), password);
      setPassword('');
      setCode('');
      setStep(next);
    });

  const sendCode = (typed: string) =>
    run(async () => {
      if (step) onSignedIn(await submitSignInCode(http, step, withoutSpaces(typed)));
    });

  const usePasskey = () =>
    run(async () => {
      if (step) onSignedIn(await signInWithPasskey(http, step));
    });

  /** A phone sign-in: password-free from the first form, else as the second factor of `step`. */
  const signInWithPhone = (secondFactor: SignInStep | null) =>
    run(async () => {
      const name = browserDeviceName();
      const request: PhoneSignInRequest | PhoneFreeSignInRequest = secondFactor
        ? await startPhoneSignIn(http, { platform: 'web', name })
        : await startPhoneFreeSignIn(http, { email: email.trim(), platform: 'web', name });
      const signal = phone.begin(request);
      let status;
      try {
        status = await pollPhoneSignIn(http, request, { signal });
      } finally {
        phone.end();
      }
      switch (status.status) {
        case 'approved':
          onSignedIn(
            secondFactor
              ? await sessionFromSignIn(secondFactor, status.me as AccountInfo)
              : await finishPhoneSignIn(request as PhoneFreeSignInRequest, status),
          );
          return;
        case 'cancelled':
          await cancelPhoneSignIn(http, request).catch(() => undefined);
          return;
        case 'denied':
          throw new Problem(DENIED);
        default:
          throw new Problem(NO_ANSWER);
      }
    });

  /** The first form again: the step, its typed code and its error are gone. */
  const back = () => {
    setStep(null);
    setCode('');
    setProblem(null);
  };

  const waiting = phone.pending && (
    <PhoneWait
      title="Approve this sign-in on your phone."
      number={phone.pending.number}
      onCancel={phone.cancel}
    />
  );

  let body;
  if (step?.step === 'totp_setup') {
    body = (
      <>
        <h1>Finish setting up your authenticator</h1>
        <ProblemLine problem={problem} />
        <TotpSetup
          secret={step.totpSecret}
          uri={step.otpauthUri}
          busy={busy}
          onCode={(typed) => void sendCode(typed)}
        />
      </>
    );
  } else if (step) {
    body = (
      <>
        <h1 class="sr-only">Sign in to Tessalock</h1>
        <ProblemLine problem={problem} />
        <form
          class="signin-form"
          onSubmit={(event) => {
            event.preventDefault();
            void sendCode(code);
          }}
        >
          {waiting ||
            (step.phone && (
              <>
                <Button type="button" disabled={busy} onClick={() => void signInWithPhone(step)}>
                  Sign in with phone
                </Button>
                <p class="signin-or">or type your code</p>
              </>
            ))}
          {step.passkey && passkeysSupported() && (
            <>
              <Button type="button" disabled={busy} onClick={() => void usePasskey()}>
                Use a passkey
              </Button>
              <p class="signin-or">or</p>
            </>
          )}
          {step.phoneRequired ? (
            <p>Your organisation asks you to approve this sign-in on your phone.</p>
          ) : (
            <>
              <TextField
                label="Code from your authenticator app"
                value={code}
                onValue={setCode}
                inputMode="numeric"
                autocomplete="one-time-code"
                autoFocus
                required
              />
              <Button variant="primary" disabled={busy} busy={busy && !phone.pending}>
                Continue
              </Button>
            </>
          )}
        </form>
        <Button variant="link" disabled={busy} onClick={back}>
          Back
        </Button>
      </>
    );
  } else {
    body = (
      <>
        <h1 class="sr-only">Sign in to Tessalock</h1>
        <ProblemLine problem={problem} />
        <form
          class="signin-form"
          onSubmit={(event) => {
            event.preventDefault();
            void signIn();
          }}
        >
          <TextField
            label="Email"
            type="email"
            autocomplete="off"
            value={email}
            onValue={setEmail}
            required
          />
          <PasswordField label="Password" value={password} onValue={setPassword} required />
          <Button
            variant="primary"
            disabled={busy}
            busy={busy && !phone.pending}
            busyLabel="Opening…"
          >
            Sign in
          </Button>
        </form>
        {waiting || (
          <Button
            variant="link"
            disabled={busy || email.trim() === ''}
            onClick={() => void signInWithPhone(null)}
          >
            Sign in with phone only
          </Button>
        )}
        <p class="signin-links">
          New here? <Link to="/signup">Create a vault</Link>
          {' · Someone has died or cannot act? '}
          <Link to="/emergency">Emergency access</Link>
          {' · '}
          <Link to="/download">Get the apps</Link>
        </p>
      </>
    );
  }

  return Frame ? <Frame>{body}</Frame> : body;
}
