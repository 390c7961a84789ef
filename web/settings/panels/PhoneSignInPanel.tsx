import { useEffect, useId, useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import { ProblemLine } from '../../ui/ProblemLine';
import { Problem, useRunner } from '../../ui/runner';

export type PhoneMode = 'off' | 'code' | 'free';

/** The account's phone sign-in setting and what the organisation's policy says about it. */
export interface PhoneSignin {
  mode: PhoneMode;
  numberMatch: boolean;
  policy: { phoneRequired: boolean; phoneUsable: boolean; freeAllowed: boolean };
}

interface ListedPhoneSignin {
  mode?: unknown;
  numberMatch?: unknown;
  policy?: { phoneRequired?: unknown; phoneUsable?: unknown; freeAllowed?: unknown } | null;
}

/** The setting as GET /api/me tells it, with its defaults. */
export function phoneSigninOf(listed: ListedPhoneSignin | null | undefined): PhoneSignin {
  const mode = listed?.mode;
  const policy = listed?.policy ?? {};
  return {
    mode: mode === 'code' || mode === 'free' ? mode : 'off',
    numberMatch: listed?.numberMatch !== false,
    policy: {
      phoneRequired: policy.phoneRequired === true,
      phoneUsable: policy.phoneUsable !== false,
      freeAllowed: policy.freeAllowed !== false,
    },
  };
}

const phoneProblems: Record<string, string> = {
  policy_forbids_free: 'Your organisation does not allow signing in with the phone alone.',
  policy_forbids_phone: 'Your organisation asks for the typed code, not the phone.',
  no_phone:
    'Open Tessalock on your phone, sign in and turn on unlock with your fingerprint or face first. Then come back and switch this on.',
};

const modes: { mode: PhoneMode; label: string }[] = [
  { mode: 'off', label: ' Off' },
  { mode: 'code', label: ' Phone replaces the code (you still type your password)' },
  {
    mode: 'free',
    label: ' Phone only: no password, just your email and your fingerprint or face',
  },
];

/** Whether a phone of the account's may approve sign-ins, in place of the code or of both. */
export function PhoneSignInPanel() {
  const { http, expired } = useApp();
  const runner = useRunner({ expired });
  const [setting, setSetting] = useState<PhoneSignin | null>(null);
  const group = useId();

  useEffect(() => {
    http
      .get<{ phoneSignin?: ListedPhoneSignin | null }>('/api/me')
      .then((me) => setSetting(phoneSigninOf(me.phoneSignin)))
      .catch(() => setSetting(null));
  }, [http]);
  if (!setting) return null;

  const choose = (mode: PhoneMode, numberMatch: boolean) =>
    runner.run(async () => {
      const sent = { mode, numberMatch: mode === 'free' ? true : numberMatch };
      try {
        await http.put('/api/me/phone-signin', sent);
      } catch (failure) {
        const code = (failure as { code?: unknown }).code;
        if (typeof code === 'string' && Object.hasOwn(phoneProblems, code)) {
          throw new Problem(phoneProblems[code]!);
        }
        throw failure;
      }
      setSetting({ ...setting, ...sent });
    });

  const { policy } = setting;
  return (
    <section class="settings-panel" aria-labelledby="phone-signin-heading">
      <h2 id="phone-signin-heading">Sign in with your phone</h2>
      <ProblemLine problem={runner.problem} />
      <p>
        Approve a sign-in on your phone instead of typing the code. The typed code always still
        works if your phone is not to hand.
      </p>
      {policy.phoneRequired && (
        <p>
          Your organisation requires the phone: while a phone of yours can approve, the typed code
          is not accepted.
        </p>
      )}
      {!policy.phoneUsable && (
        <p>Your organisation asks for the typed code, so the phone cannot be used here.</p>
      )}
      <fieldset class="radio-group">
        <legend class="sr-only">Sign in with your phone</legend>
        {modes.map(({ mode, label }) => (
          <label key={mode}>
            <input
              type="radio"
              name={group}
              value={mode}
              checked={setting.mode === mode}
              disabled={runner.busy || (mode === 'free' && !policy.freeAllowed)}
              onChange={() => void choose(mode, setting.numberMatch)}
            />
            {label}
          </label>
        ))}
      </fieldset>
      {setting.mode === 'free' && (
        <p>
          With phone only, a sign-in from a new device opens your whole vault from one tap on your
          phone, so the matching number is always asked.
        </p>
      )}
      <label>
        <input
          type="checkbox"
          checked={setting.mode === 'free' || setting.numberMatch}
          disabled={runner.busy || setting.mode !== 'code'}
          onChange={(event) => void choose('code', event.currentTarget.checked)}
        />
        {' Ask me to pick a matching number (safer)'}
      </label>
    </section>
  );
}
