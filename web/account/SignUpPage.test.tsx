// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../app/AppContext';
import type { Session } from '../core/account';
import { ApiError } from '../core/api';
import {
  button,
  field,
  mount,
  pageText,
  problemOf,
  submit,
  type,
  unmountAll,
  until,
} from '../ui/testing';
import { SignUpPage } from './SignUpPage';
import { fakeService, testAccount } from './testing';

const vaults = vi.hoisted(() => ({
  ensured: [] as unknown[],
  hooks: [] as unknown[],
  fail: false,
}));
vi.mock('../core/operations', async (original) => ({
  ...(await original<typeof import('../core/operations')>()),
  ensurePersonalVault: async (_http: unknown, session: unknown, options?: { after?: unknown }) => {
    if (vaults.fail) throw Object.assign(new Error('offline'), { status: 0, code: 'offline' });
    vaults.ensured.push(session);
    vaults.hooks.push(options?.after);
    return [];
  },
}));
vi.mock('../app/useBrand', () => ({ useBrand: () => null }));

beforeAll(() => testAccount());
afterEach(async () => {
  await unmountAll();
  vaults.ensured = [];
  vaults.hooks = [];
  vaults.fail = false;
});

async function open(answers?: Parameters<typeof fakeService>[0]) {
  const service = await fakeService(answers);
  const signedIn: Session[] = [];
  history.replaceState({}, '', '/signup');
  const page = await mount(
    <AppContext.Provider value={idleAppContext(service.http)}>
      <SignUpPage onSignedIn={(session) => signedIn.push(session)} />
    </AppContext.Provider>,
  );
  const fill = async (password = 'a long password', repeat = password) => {
    await type(field(page, 'Email'), ' new@example.com ');
    await type(field(page, 'Password (at least 10 characters)'), password);
    await type(field(page, 'Password again'), repeat);
  };
  const create = async () => {
    await submit(button(page, 'Create my vault'));
    await until(() => !page.querySelector('[aria-busy="true"]'));
  };
  return { ...service, page, signedIn, fill, create };
}

describe('the sign-up wizard', () => {
  it('creates the account, sets up the authenticator, makes the vault and goes to /vault', async () => {
    const { page, fill, create, sent, signedIn } = await open();
    expect(page.querySelector('h1')!.textContent).toBe('Create your Tessalock');
    expect(field(page, 'Email').getAttribute('autocomplete')).toBe('username');
    expect(pageText(page)).toContain(
      'Only you know this password. If you forget it and lose your emergency kit, nobody can open your vault, not even Tessalock.',
    );
    expect(page.querySelector('em')!.textContent).toBe('and');
    expect(page.querySelector('a')!.getAttribute('href')).toBe('/login');
    expect(page.querySelector('[aria-label="Signup progress"]')).toBeNull();
    await fill();
    await create();
    expect(sent[0]).toMatchObject({ path: '/api/signup', body: { email: 'new@example.com' } });

    expect(page.querySelector('h1')!.textContent).toBe('Set up your authenticator');
    const steps = [...page.querySelectorAll('[aria-label="Signup progress"] li')];
    expect(steps.map((step) => step.textContent)).toEqual(['✓ Account', '2 Authenticator']);
    expect(steps[1]!.getAttribute('aria-current')).toBe('step');

    await type(field(page, '6-digit code from the app'), '123 456');
    await submit(button(page, 'Confirm'));
    await until(() => signedIn.length === 1);
    expect(sent.at(-1)).toMatchObject({ path: '/api/signup/totp', body: { code: '123456' } });
    expect(vaults.ensured).toEqual([signedIn[0]]);
    // The new vault gets the built-in checklist's lists.
    expect(vaults.hooks).toEqual([expect.any(Function)]);
    expect(location.pathname).toBe('/vault');
  });

  it('cannot be submitted while the two passwords differ', async () => {
    const { page, fill } = await open();
    await fill('a long password', 'another one');
    expect(button(page, 'Create my vault').disabled).toBe(true);
    await type(field(page, 'Password again'), 'a long password');
    expect(button(page, 'Create my vault').disabled).toBe(false);
  });

  it.each([
    ['email_taken', 'An account with that email already exists. Sign in instead.'],
    [
      'signup_closed',
      "New accounts on this Tessalock are made by invitation. Ask the person who manages your household's Tessalock to invite you.",
    ],
  ])('keeps the step and the e-mail on %s', async (code, sentence) => {
    const { page, fill, create, signedIn } = await open({
      refuse: { '/api/signup': new ApiError(409, code) },
    });
    await fill();
    await create();
    expect(problemOf(page)).toBe(sentence);
    expect(field(page, 'Email').value.trim()).toBe('new@example.com');
    expect(signedIn).toEqual([]);
  });

  it('keeps the authenticator step on a wrong code, and retries only the vault after it fails', async () => {
    const { page, fill, create, signedIn, paths } = await open();
    await fill();
    await create();
    const confirm = async (code: string) => {
      await type(field(page, '6-digit code from the app'), code);
      await submit(button(page, 'Confirm'));
      await until(() => !button(page, 'Confirm').disabled);
    };
    await confirm('000000');
    expect(problemOf(page)).toBe(
      'That code is not right. Codes change every 30 seconds; use the one showing now.',
    );
    vaults.fail = true;
    await confirm('123456');
    expect(problemOf(page)).toBe(
      'Cannot reach Tessalock. Check your internet connection and try again.',
    );
    const confirmations = paths().filter((path) => path === '/api/signup/totp').length;
    vaults.fail = false;
    await confirm('123456');
    expect(signedIn).toHaveLength(1);
    expect(paths().filter((path) => path === '/api/signup/totp')).toHaveLength(confirmations);
  });
});
