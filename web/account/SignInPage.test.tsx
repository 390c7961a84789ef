// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import type { Session } from '../core/account';
import { ApiError } from '../core/api';
import { CryptoError } from '../core/crypto';
import {
  button,
  click,
  field,
  mount,
  pageText,
  problemOf,
  queryButton,
  submit,
  type,
  unmountAll,
  until,
} from '../ui/testing';
import { SignInPage } from './SignInPage';
import { fakeService, RIGHT_CODE, PASSWORD, testAccount } from './testing';

const passkeys = vi.hoisted(() => ({
  supported: false,
  signIn: (): Promise<unknown> => Promise.reject(new Error('not set')),
}));
vi.mock('../core/passkeys', async (original) => ({
  ...(await original<typeof import('../core/passkeys')>()),
  passkeysSupported: () => passkeys.supported,
  signInWithPasskey: () => passkeys.signIn(),
}));
vi.mock('../pageKit/useBrand', () => ({ useBrand: () => null }));

beforeAll(() => testAccount());
afterEach(async () => {
  await unmountAll();
  passkeys.supported = false;
});

async function open(answers?: Parameters<typeof fakeService>[0]) {
  const service = await fakeService(answers);
  const signedIn: Session[] = [];
  const page = await mount(
    <AppContext.Provider value={idleAppContext(service.http)}>
      <SignInPage onSignedIn={(session) => signedIn.push(session)} Frame={null} />
    </AppContext.Provider>,
  );
  const idle = () => !page.querySelector('[aria-busy="true"]');
  const settle = async (what?: string) => until(idle, what);
  /** Fills the first form and signs in; waits until the page has moved on or refused. */
  const signIn = async (email = 'ann@example.com', password = PASSWORD) => {
    await type(field(page, 'Email'), email);
    await type(field(page, 'Password'), password);
    await submit(button(page, 'Sign in'));
    await settle();
  };
  const sendCode = async (code: string) => {
    await type(field(page, 'Code from your authenticator app'), code);
    await submit(button(page, 'Continue'));
    await settle();
  };
  return { ...service, page, signedIn, signIn, sendCode, settle };
}

describe('the credentials form', () => {
  it('offers the three links and the phone-only button', async () => {
    const { page } = await open();
    expect(pageText(page)).toContain(
      'New here? Create a vault · Someone has died or cannot act? Emergency access · Get the apps',
    );
    const links = [...page.querySelectorAll('a')].map((a) => a.getAttribute('href'));
    expect(links).toEqual(['/signup', '/emergency', '/download']);
    expect(page.querySelector('h1')!.textContent).toBe('Sign in to Tessalock');
    const password = field(page, 'Password');
    expect(password.type).toBe('password');
    expect(password.getAttribute('autocomplete')).toBe('new-password');
    for (const mark of ['data-lpignore', 'data-1p-ignore', 'data-bwignore'])
      expect(password.getAttribute(mark)).toBe('true');
    expect(field(page, 'Email').getAttribute('autocomplete')).toBe('off');
  });

  it('keeps "Sign in with phone only" disabled while the e-mail is blank', async () => {
    const { page } = await open();
    const phoneOnly = () => button(page, 'Sign in with phone only');
    expect(phoneOnly().disabled).toBe(true);
    await type(field(page, 'Email'), '   ');
    expect(phoneOnly().disabled).toBe(true);
    await type(field(page, 'Email'), 'ann@example.com');
    expect(phoneOnly().disabled).toBe(false);
  });

  it.each([
    ['a wrong password', {}, 'That email and password do not match an account.', 'wrong one'],
    [
      'too many attempts',
      { refuse: { '/api/login': new ApiError(429, 'rate_limited') } },
      'Too many attempts. Wait a few minutes and try again.',
      PASSWORD,
    ],
    [
      'an account being deleted',
      { refuse: { '/api/login': new ApiError(403, 'account_pending_deletion') } },
      'This account is being deleted. Sign in and choose Keep my account to use it again.',
      PASSWORD,
    ],
    [
      'no network',
      { refuse: { '/api/prelogin': new ApiError(0, 'offline') } },
      'Cannot reach Tessalock. Check your internet connection and try again.',
      PASSWORD,
    ],
  ])('shows %s and stays on the form', async (_, answers, sentence, password) => {
    const { page, signIn, signedIn } = await open(answers);
    await signIn('ann@example.com', password);
    expect(problemOf(page)).toBe(sentence);
    expect(button(page, 'Sign in')).toBeDefined();
    expect(signedIn).toEqual([]);
  });
});

describe('the authenticator set-up step', () => {
  it('finishes a set-up left undone, the code typed with a space', async () => {
    const { page, signIn, sent, signedIn, settle } = await open({
      login: { needTotpSetup: true, totpSecret: 'JBSWY3DPEHPK3PXP', otpauthUri: 'otpauth://x' },
    });
    await signIn();
    expect(page.querySelector('h1')!.textContent).toBe('Finish setting up your authenticator');
    expect(pageText(page)).toContain("Can't scan? Enter this key: JBSWY3DPEHPK3PXP");
    await type(field(page, '6-digit code from the app'), '123 456');
    await submit(button(page, 'Confirm'));
    await settle();
    expect(sent.at(-1)).toMatchObject({ path: '/api/signup/totp', body: { code: RIGHT_CODE } });
    expect(signedIn).toHaveLength(1);
  });
});

describe('the code step', () => {
  it('empties the password, then signs in with a code typed with spaces', async () => {
    const { page, signIn, sendCode, sent, signedIn, vmk } = await open();
    await signIn();
    expect(document.activeElement).toBe(field(page, 'Code from your authenticator app'));
    await sendCode(' 123 456 ');
    expect(sent.at(-1)).toMatchObject({ path: '/api/login/totp', body: { code: RIGHT_CODE } });
    expect(signedIn).toHaveLength(1);
    expect(signedIn[0]!.vmk).toEqual(vmk);
    expect(signedIn[0]!.me).toMatchObject({ role: 'admin', signPublicKey: null });
  });

  it.each([
    [
      'a wrong code',
      {},
      '000000',
      'That code is not right. Codes change every 30 seconds; use the one showing now.',
    ],
    [
      'too many attempts',
      { refuse: { '/api/login/totp': new ApiError(429, 'rate_limited') } },
      RIGHT_CODE,
      'Too many attempts. Wait a few minutes and try again.',
    ],
  ])('shows %s and keeps the step', async (_, answers, code, sentence) => {
    const { page, signIn, sendCode, signedIn } = await open(answers);
    await signIn();
    await sendCode(code);
    expect(problemOf(page)).toBe(sentence);
    expect(field(page, 'Code from your authenticator app')).toBeDefined();
    expect(signedIn).toEqual([]);
  });

  it('goes back to the first form with the e-mail kept, the password empty and no error', async () => {
    const { page, signIn, sendCode } = await open();
    await signIn();
    await sendCode('000000');
    expect(problemOf(page)).not.toBeNull();
    await type(field(page, 'Code from your authenticator app'), '12');
    await click(button(page, 'Back'));
    expect(problemOf(page)).toBeNull();
    expect(field(page, 'Email').value).toBe('ann@example.com');
    expect(field(page, 'Password').value).toBe('');
    await type(field(page, 'Password'), PASSWORD);
    await submit(button(page, 'Sign in'));
    await until(() => !!page.querySelector('input[autocomplete="one-time-code"]'));
    expect(field(page, 'Code from your authenticator app').value).toBe('');
  });

  it.each([
    // phone, passkey, phoneRequired, passkeys offered → what the step shows
    [false, false, false, false, ['code']],
    [true, false, false, false, ['phone', 'code']],
    [false, true, false, true, ['passkey', 'code']],
    [false, true, false, false, ['code']],
    [true, true, true, true, ['phone', 'passkey', 'required']],
    [false, true, true, true, ['passkey', 'required']],
    [false, false, true, true, ['required']],
  ])(
    'phone %s, passkey %s, phoneRequired %s, passkeys offered %s: shows %j',
    async (phone, passkey, phoneRequired, offered, shown) => {
      passkeys.supported = offered;
      const { page, signIn } = await open({
        login: { needTotpSetup: false, phone, passkey, phoneRequired },
      });
      await signIn();
      const has = {
        phone: !!queryButton(page, 'Sign in with phone'),
        passkey: !!queryButton(page, 'Use a passkey'),
        required: pageText(page).includes(
          'Your organisation asks you to approve this sign-in on your phone.',
        ),
        code: !!page.querySelector('input[autocomplete="one-time-code"]'),
      };
      expect(Object.entries(has).flatMap(([key, value]) => (value ? [key] : []))).toEqual(
        ['phone', 'passkey', 'required', 'code'].filter((key) => shown.includes(key)),
      );
      expect(queryButton(page, 'Back')).toBeDefined();
      expect(pageText(page).includes('or type your code')).toBe(phone);
    },
  );
});

describe('a passkey as the second factor', () => {
  it('hands up the session it opens', async () => {
    passkeys.supported = true;
    const { page, signIn, signedIn, settle } = await open({ login: { passkey: true } });
    const session = { me: { role: 'admin' } } as Session;
    passkeys.signIn = async () => session;
    await signIn();
    await click(button(page, 'Use a passkey'));
    await settle();
    expect(signedIn).toEqual([session]);
  });

  it.each([
    [
      'a cancelled prompt',
      new DOMException('cancelled', 'NotAllowedError'),
      'That was cancelled, or it timed out. Try again and complete the prompt on your device.',
    ],
    [
      'no passkey offered',
      new Error('No passkey was offered.'),
      'That did not work. Please try again.',
    ],
    [
      'a refusal of the service',
      new ApiError(401, 'bad_passkey'),
      'That passkey was not accepted. Try again, or use your authenticator code.',
    ],
    [
      'an expired challenge',
      new ApiError(400, 'no_challenge'),
      'That took too long. Please start again.',
    ],
    [
      'a passkey the service could not check',
      new ApiError(400, 'passkey_refused'),
      'That passkey could not be checked. Try again, or use a different device.',
    ],
    [
      'an account without passkeys',
      new ApiError(404, 'no_passkey'),
      'This account has no passkey. Use your authenticator code instead.',
    ],
    [
      "keys that are not the account's",
      new CryptoError('KEY_MISMATCH', 'x'),
      'The server returned keys that do not belong to this account. Do not continue; contact Tessalock support.',
    ],
  ])('shows %s and keeps the step', async (_, failure, sentence) => {
    passkeys.supported = true;
    const { page, signIn, signedIn, settle } = await open({ login: { passkey: true } });
    passkeys.signIn = () => Promise.reject(failure);
    await signIn();
    await click(button(page, 'Use a passkey'));
    await settle();
    expect(problemOf(page)).toBe(sentence);
    expect(queryButton(page, 'Use a passkey')).toBeDefined();
    expect(signedIn).toEqual([]);
  });
});

describe('the phone as the second factor', () => {
  it('signs in once the phone approves', async () => {
    const { page, signIn, signedIn, settle, paths, vmk } = await open({ phone: ['approved'] });
    await signIn();
    await click(button(page, 'Sign in with phone'));
    await settle();
    expect(paths().slice(-2)).toEqual(['/api/login/phone', '/api/login/phone/r1']);
    expect(signedIn[0]!.vmk).toEqual(vmk);
  });

  it.each([
    ['denied', 'The request was denied on your phone. Use your code instead.'],
    ['expired', 'Your phone did not answer in time. Try again, or use your code.'],
  ])('shows the sentence when %s and keeps the step', async (status, sentence) => {
    const { page, signIn, signedIn, settle } = await open({ phone: [status] });
    await signIn();
    await click(button(page, 'Sign in with phone'));
    await settle();
    expect(problemOf(page)).toBe(sentence);
    expect(queryButton(page, 'Sign in with phone')).toBeDefined();
    expect(signedIn).toEqual([]);
  });

  it.each([
    ['paused', 'Too many sign-in requests were turned down. Wait ten minutes, or use your code.'],
    [
      'too_many',
      'There are already several requests waiting on your phone. Wait a couple of minutes, or use your code.',
    ],
    ['no_phone', 'No phone is set up to approve sign-ins. Use your code.'],
    ['phone_signin_off', 'Signing in with your phone is switched off. Use your code.'],
  ])('shows the refusal %s', async (code, sentence) => {
    const { page, signIn, settle } = await open({
      refuse: { '/api/login/phone': new ApiError(429, code) },
    });
    await signIn();
    await click(button(page, 'Sign in with phone'));
    await settle();
    expect(problemOf(page)).toBe(sentence);
    expect(field(page, 'Code from your authenticator app')).toBeDefined();
  });

  it('shows the number while it waits; Cancel ends the wait quietly and tells the service', async () => {
    const { page, signIn, paths, signedIn } = await open({ phone: ['pending'] });
    await signIn();
    await click(button(page, 'Sign in with phone'));
    await until(() => pageText(page).includes('Pick 42 when your phone asks.'));
    const wait = page.querySelector('[role="status"]')!;
    expect(wait.getAttribute('aria-live')).toBe('polite');
    expect(pageText(wait as HTMLElement)).toContain('Approve this sign-in on your phone.');
    expect(queryButton(page, 'Sign in with phone')).toBeUndefined();
    await click(button(page, 'Cancel'));
    await until(() => queryButton(page, 'Sign in with phone')?.disabled === false);
    expect(problemOf(page)).toBeNull();
    expect(paths().at(-1)).toBe('/api/login/phone/r1/cancel');
    expect(signedIn).toEqual([]);
  });
});

describe('password-free phone sign-in', () => {
  const start = async (phone: string[]) => {
    const opened = await open({ phone });
    await type(field(opened.page, 'Email'), '  ann@example.com ');
    await click(button(opened.page, 'Sign in with phone only'));
    return opened;
  };

  it('opens the account with the key the phone sealed', async () => {
    const { signedIn, settle, sent, vmk } = await start(['approved']);
    await settle();
    expect(sent[0]).toMatchObject({
      path: '/api/login/phone-free',
      body: { email: 'ann@example.com', platform: 'web' },
    });
    expect(signedIn[0]!.vmk).toEqual(vmk);
  });

  it.each([
    ['denied', 'The request was denied on your phone. Use your code instead.'],
    ['expired', 'Your phone did not answer in time. Try again, or use your code.'],
  ])('returns to the first form with the sentence when %s', async (status, sentence) => {
    const { page, settle, signedIn } = await start([status]);
    await settle();
    expect(problemOf(page)).toBe(sentence);
    expect(button(page, 'Sign in with phone only').disabled).toBe(false);
    expect(signedIn).toEqual([]);
  });

  it('cancels quietly, and aborts the wait when the page goes', async () => {
    const { page, paths } = await start(['pending']);
    await until(() => pageText(page).includes('Pick 42'));
    expect(queryButton(page, 'Sign in with phone only')).toBeUndefined();
    await click(button(page, 'Cancel'));
    await until(() => queryButton(page, 'Sign in with phone only')?.disabled === false);
    expect(problemOf(page)).toBeNull();
    expect(paths().at(-1)).toBe('/api/login/phone-free/r1/cancel');

    await click(button(page, 'Sign in with phone only'));
    await until(() => pageText(page).includes('Pick 42'));
    await unmountAll();
    await until(() => paths().filter((path) => path.endsWith('/cancel')).length === 2);
  });
});
