// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import type { Invitation, Session } from '../core/account';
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
vi.mock('../pageKit/useBrand', () => ({ useBrand: () => null }));
// The kit wizard has tests of its own; here it only reports that the kit was made.
vi.mock('../kits/KitWizard', () => ({
  KitWizard: ({ onDone }: { onDone(result: unknown): void }) => (
    <button type="button" onClick={() => onDone({ m: 2, n: 3, delayDays: 3 })}>
      Kit made
    </button>
  ),
}));

beforeAll(() => testAccount());
afterEach(async () => {
  await unmountAll();
  vaults.ensured = [];
  vaults.hooks = [];
  vaults.fail = false;
});

async function open(answers?: Parameters<typeof fakeService>[0], invite: Invitation | null = null) {
  const service = await fakeService(answers);
  const signedIn: Session[] = [];
  history.replaceState({}, '', '/signup');
  const page = await mount(
    <AppContext.Provider value={idleAppContext(service.http)}>
      <SignUpPage invite={invite} onSignedIn={(session) => signedIn.push(session)} />
    </AppContext.Provider>,
  );
  const fill = async (password = 'a long password', repeat = password) => {
    if (!invite) await type(field(page, 'Email'), ' new@example.com ');
    await type(field(page, 'Password (at least 10 characters)'), password);
    await type(field(page, 'Password again'), repeat);
  };
  const create = async () => {
    await submit(button(page, invite ? 'Join' : 'Create my vault'));
    await until(() => !page.querySelector('[aria-busy="true"]'));
  };
  return { ...service, page, signedIn, fill, create };
}

describe('the sign-up wizard', () => {
  it('creates the account, sets up the authenticator and a kit, makes the vault and goes to /vault', async () => {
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
    expect(steps.map((step) => step.textContent)).toEqual([
      '✓ Account',
      '2 Authenticator',
      '3 Emergency kit',
    ]);
    expect(steps[1]!.getAttribute('aria-current')).toBe('step');

    await type(field(page, '6-digit code from the app'), '123 456');
    await submit(button(page, 'Confirm'));
    await until(() => pageText(page).includes('Kit made'));
    expect(sent.at(-1)).toMatchObject({ path: '/api/signup/totp', body: { code: '123456' } });
    const now = [...page.querySelectorAll('[aria-label="Signup progress"] li')];
    expect(now.map((step) => step.textContent)).toEqual([
      '✓ Account',
      '✓ Authenticator',
      '3 Emergency kit',
    ]);
    expect(now[2]!.getAttribute('aria-current')).toBe('step');
    expect(signedIn).toEqual([]);

    button(page, 'Kit made').click();
    await until(() => signedIn.length === 1);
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
    await type(field(page, '6-digit code from the app'), '123456');
    await submit(button(page, 'Confirm'));
    await until(() => pageText(page).includes('Kit made'));
    const confirmations = paths().filter((path) => path === '/api/signup/totp').length;
    vaults.fail = true;
    button(page, 'Kit made').click();
    await until(() => problemOf(page) !== null);
    expect(problemOf(page)).toBe(
      'Cannot reach Tessalock. Check your internet connection and try again.',
    );
    vaults.fail = false;
    button(page, 'Kit made').click();
    await until(() => signedIn.length === 1);
    expect(paths().filter((path) => path === '/api/signup/totp')).toHaveLength(confirmations);
  });

  it('has two steps for a beneficiary, with the invited address fixed, and no kit', async () => {
    const invite: Invitation = {
      email: 'bo@example.com',
      tenantName: 'The Smiths',
      role: 'beneficiary',
      token: 'tok',
    };
    const { page, fill, create, sent, signedIn } = await open(undefined, invite);
    expect(page.querySelector('h1')!.textContent).toBe('Join The Smiths on Tessalock');
    expect(pageText(page)).toContain(
      'You will receive what people share with you, and what is left to you. It is free.',
    );
    expect(field(page, 'Email').readOnly).toBe(true);
    await fill();
    await create();
    expect(sent[0]).toMatchObject({
      path: '/api/signup',
      body: { email: 'bo@example.com', inviteToken: 'tok' },
    });
    const steps = [...page.querySelectorAll('[aria-label="Signup progress"] li')];
    expect(steps.map((step) => step.textContent)).toEqual(['✓ Account', '2 Authenticator']);
    await type(field(page, '6-digit code from the app'), '123456');
    await submit(button(page, 'Confirm'));
    await until(() => signedIn.length === 1);
    expect(pageText(page)).not.toContain('Kit made');
    expect(location.pathname).toBe('/vault');
  });
});
