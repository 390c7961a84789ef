import { useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { openWithVmk, unlockWithPassword, type AccountInfo, type Session } from '../core/account';
import type { Bytes } from '../core/crypto';
import {
  cancelPhoneUnlock,
  startPhoneUnlock,
  waitPhoneUnlock,
  type PhoneUnlockRequest,
} from '../core/phone';
import { browserDeviceName } from '../core/webDevice';
import { Button } from '../ui/Button';
import { PasswordField } from '../ui/PasswordField';
import { ProblemLine } from '../ui/ProblemLine';
import { Problem, useRunner } from '../ui/runner';
import { PhoneWait } from './PhoneWait';
import { SignInFrame } from './SignInFrame';
import { usePhoneWait } from './usePhoneWait';

export interface UnlockPageProps {
  me: AccountInfo;
  onUnlocked(session: Session): void;
  onSignOut(): void;
}

/** True when the account lets its phone hand over the master key. */
export function phoneUnlockOffered(me: AccountInfo): boolean {
  const phone = me.phoneSignin;
  return !!phone && phone.mode !== 'off' && phone.policy?.phoneUsable !== false;
}

/** Opening a signed-in account: the master password, or the phone. */
export function UnlockPage({ me, onUnlocked, onSignOut }: UnlockPageProps) {
  const app = useApp();
  const { http } = app;
  const { busy, problem, run } = useRunner(app);
  const [password, setPassword] = useState('');
  const phone = usePhoneWait<PhoneUnlockRequest>();

  const unlock = () =>
    run(async () => {
      const session = await unlockWithPassword(me, password);
      setPassword('');
      onUnlocked(session);
    });

  const askPhone = () =>
    run(async () => {
      const request = await startPhoneUnlock(http, { platform: 'web', name: browserDeviceName() });
      const signal = phone.begin(request);
      let result;
      try {
        result = await waitPhoneUnlock(http, request, { signal });
      } finally {
        phone.end();
      }
      if (result.status === 'approved' && 'vmk' in result) {
        onUnlocked(await openWithVmk(me, result.vmk as Bytes));
      } else if (result.status === 'cancelled') {
        await cancelPhoneUnlock(http, request).catch(() => undefined);
      } else if (result.status === 'denied') {
        throw new Problem('The request was denied on your phone.');
      } else {
        throw new Problem('Your phone did not answer in time.');
      }
    });

  return (
    <SignInFrame>
      <h1 class="sr-only">Unlock your vault</h1>
      <p>
        Signed in as <strong>{me.email}</strong>. Enter your password to open your vault.
      </p>
      <ProblemLine problem={problem} />
      <form
        class="signin-form"
        onSubmit={(event) => {
          event.preventDefault();
          void unlock();
        }}
      >
        <PasswordField label="Password" value={password} onValue={setPassword} autoFocus required />
        <Button
          variant="primary"
          disabled={busy}
          busy={busy && !phone.pending}
          busyLabel="Opening…"
        >
          Unlock
        </Button>
      </form>
      {phone.pending ? (
        <PhoneWait title="Unlock with your fingerprint on your phone." onCancel={phone.cancel} />
      ) : (
        phoneUnlockOffered(me) && (
          <Button disabled={busy} type="button" onClick={() => void askPhone()}>
            Ask my phone
          </Button>
        )
      )}
      <p>
        <Button variant="link" onClick={onSignOut}>
          Not you? Sign out
        </Button>
      </p>
    </SignInFrame>
  );
}
