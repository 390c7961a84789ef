// @vitest-environment happy-dom
import { act } from 'preact/test-utils';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { signedInSession } from '../account/testing';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import type { Session } from '../core/account';
import { ApiError, type CookieClient } from '../core/api';
import { randomKey } from '../core/crypto';
import type { EmergencyRequest } from '../core/emergency';
import { createKit, type NewKit } from '../core/kits';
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
import { EmergencyRoute } from './EmergencyRoute';
import { NO_SUCH_REQUEST } from './requestView';

const core = vi.hoisted(() => ({
  claimAndGrant: vi.fn(),
  recoverOwnVault: vi.fn(),
  signUpForEmergency: vi.fn(),
  confirmSignUpTotp: vi.fn(),
  ensurePersonalVault: vi.fn(),
}));
vi.mock('../core/emergency', async (original) => ({
  ...(await original<typeof import('../core/emergency')>()),
  claimAndGrant: core.claimAndGrant,
  recoverOwnVault: core.recoverOwnVault,
  signUpForEmergency: core.signUpForEmergency,
}));
vi.mock('../core/account', async (original) => ({
  ...(await original<typeof import('../core/account')>()),
  confirmSignUpTotp: core.confirmSignUpTotp,
}));
vi.mock('../core/operations', async (original) => ({
  ...(await original<typeof import('../core/operations')>()),
  ensurePersonalVault: core.ensurePersonalVault,
}));
vi.mock('../pageKit/useBrand', () => ({ useBrand: () => null }));

const CODE = 'ABCD-EFGH-2345-6789';
const KEY = 'tessalock.parts.ABCDEFGH23456789';
const YOUR_PART = 'Your key part: the 40 words on your page, in order (or the code under them)';
const ANOTHER_PART = 'Another key part (40 words or the code)';

let kit: NewKit;
beforeAll(async () => {
  kit = await createKit(await randomKey(), { m: 2, n: 3 });
});

const request = (fields: Partial<EmergencyRequest> = {}): EmergencyRequest => ({
  code: CODE,
  state: 'collecting',
  have: 1,
  need: 2,
  expiresAt: '2026-03-01T10:00:00Z',
  releaseAt: '2026-03-04T10:00:00Z',
  ...fields,
});

/** A service answering the emergency routes; each answer may be an ApiError to raise. */
function fakeService(answers: Record<string, unknown>) {
  const sent: { method: string; path: string; body: unknown }[] = [];
  const call = (method: string) => async (path: string, body?: unknown) => {
    sent.push({ method, path, body });
    const answer = answers[`${method} ${path}`];
    if (answer === undefined) throw new ApiError(404, 'not_found');
    if (answer instanceof ApiError) throw answer;
    return typeof answer === 'function' ? (answer as () => unknown)() : answer;
  };
  const http = { get: call('GET'), post: call('POST') } as unknown as CookieClient;
  return { http, sent };
}

async function open(
  path: string,
  answers: Record<string, unknown>,
  session: Session | null = null,
) {
  history.replaceState({}, '', path);
  const service = fakeService(answers);
  const signedIn: Session[] = [];
  const page = await mount(
    <AppContext.Provider value={idleAppContext(service.http)}>
      <EmergencyRoute
        path={location.pathname}
        session={session}
        onSignedIn={(next) => signedIn.push(next)}
      />
    </AppContext.Provider>,
  );
  const settle = () => until(() => !page.querySelector('[aria-busy="true"]'));
  return { page, settle, signedIn, ...service };
}

beforeEach(() => sessionStorage.clear());
afterEach(async () => {
  await unmountAll();
  vi.useRealTimers();
  for (const mock of Object.values(core)) mock.mockReset();
});

describe('start page', () => {
  it('takes a part from a QR link and clears it from the address bar', async () => {
    const part = kit.parts[0]!;
    const { page, sent } = await open(`/emergency#p=${part.code}`, {
      'POST /api/emergency/start': request(),
    });
    expect(location.pathname).toBe('/emergency');
    expect(location.hash).toBe('');
    expect(pageText(page)).toContain('Your key part was read from the QR code.');
    expect(() => field(page, YOUR_PART)).toThrow();

    await type(field(page, "The owner's email address"), 'ann@example.com');
    await submit(button(page, 'Enter my key part'));
    await until(() => location.pathname === `/emergency/r/${CODE}`);
    expect(JSON.parse(sessionStorage.getItem(KEY)!)).toEqual([part.code]);
    expect(sent.map((call) => call.path)).toEqual(['/api/emergency/start']);
    expect(JSON.stringify(sent)).not.toContain(part.code);
  });

  it('offers the field again when the holder would rather type the part', async () => {
    const { page } = await open(`/emergency#p=${kit.parts[0]!.code}`, {});
    await click(button(page, 'Type it instead'));
    expect(field(page, YOUR_PART).value).toBe('');
    expect(pageText(page)).not.toContain('read from the QR code');
  });

  it('sends nothing for a part that does not parse', async () => {
    const { page, sent, settle } = await open('/emergency', {});
    await type(field(page, "The owner's email address"), 'ann@example.com');
    await type(field(page, YOUR_PART), 'apple banana cherry');
    await submit(button(page, 'Enter my key part'));
    await settle();
    expect(problemOf(page)).not.toBeNull();
    expect(sent).toEqual([]);
    expect(sessionStorage.length).toBe(0);
  });

  it('looks up a request typed in lower case', async () => {
    const { page } = await open('/emergency', {});
    await type(field(page, 'Request code'), '  abcd-efgh-2345-6789 ');
    await submit(button(page, 'Check progress'));
    expect(location.pathname).toBe(`/emergency/r/${CODE}`);
  });
});

describe('request page', () => {
  it.each([
    [
      request(),
      [
        '1 of 2 key parts entered.',
        `Give this code to the other key holders: ${CODE}. Each of them goes to`,
        'This request lapses on 01 March 2026',
      ],
    ],
    [
      request({ state: 'waiting', have: 2 }),
      [
        'All key parts are in. The owner has been told by email. If they do not stop it, the vault opens on 04 March 2026',
        `Come back to this page after that. Keep the request code: ${CODE}.`,
      ],
    ],
    [
      request({ state: 'cancelled' }),
      [
        'This request was stopped. The owner cancelled it, or issued a new emergency kit. The key parts used for it may no longer work.',
      ],
    ],
    [
      request({ state: 'expired' }),
      [
        'This request lapsed because not enough key parts were entered in time. You can start again from the emergency page.',
      ],
    ],
  ])('tells the state of a request (%#)', async (answer, texts) => {
    const { page } = await open(`/emergency/r/${CODE}`, {
      [`GET /api/emergency/r/${CODE}`]: answer,
    });
    await until(() => !pageText(page).includes('Loading…'));
    expect(pageText(page)).toContain(`Emergency request ${CODE}`);
    for (const text of texts) expect(pageText(page)).toContain(text);
  });

  it('reaches the same request from a lower-case code', async () => {
    const { page, sent } = await open(`/emergency/r/abcd-efgh-2345-6789`, {
      [`GET /api/emergency/r/${CODE}`]: request(),
    });
    await until(() => pageText(page).includes('1 of 2 key parts entered.'));
    expect(sent.map((call) => call.path)).toEqual([`/api/emergency/r/${CODE}`]);
  });

  it.each([404, 400])('says there is no such request on a %i', async (status) => {
    const { page } = await open(`/emergency/r/${CODE}`, {
      [`GET /api/emergency/r/${CODE}`]: new ApiError(status, 'not_found'),
    });
    await until(() => problemOf(page) !== null);
    expect(problemOf(page)).toBe(NO_SUCH_REQUEST);
  });

  it('asks again every 30 s and keeps the request shown when a refresh fails', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const answers: unknown[] = [
      request(),
      new ApiError(0, 'offline'),
      request({ have: 2, state: 'waiting' }),
    ];
    let reads = 0;
    const { page } = await open(`/emergency/r/${CODE}`, {
      [`GET /api/emergency/r/${CODE}`]: () => {
        const answer = answers[reads++];
        if (answer instanceof ApiError) throw answer;
        return answer;
      },
    });
    const tick = async (ms: number) => {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(ms);
      });
      await act(async () => {
        await vi.advanceTimersByTimeAsync(0);
      });
    };
    await tick(0);
    expect(pageText(page)).toContain('1 of 2 key parts entered.');
    await tick(30_000);
    expect(reads).toBe(2);
    expect(pageText(page)).toContain('1 of 2 key parts entered.');
    expect(problemOf(page)).toBeNull();
    await tick(30_000);
    expect(pageText(page)).toContain('All key parts are in.');
    await unmountAll();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(reads).toBe(3);
  });

  it('adds a part, stores it and shows the answer', async () => {
    const part = kit.parts[1]!.words.join(' ');
    const { page, sent, settle } = await open(`/emergency/r/${CODE}`, {
      [`GET /api/emergency/r/${CODE}`]: request(),
      [`POST /api/emergency/r/${CODE}/parts`]: request({ state: 'waiting', have: 2 }),
    });
    await until(() => pageText(page).includes('1 of 2'));
    await type(field(page, YOUR_PART), `  ${part}\n`);
    await submit(button(page, 'Add my key part'));
    await settle();
    expect(pageText(page)).toContain('All key parts are in.');
    expect(JSON.parse(sessionStorage.getItem(KEY)!)).toEqual([part]);
    expect(JSON.stringify(sent)).not.toContain(kit.parts[1]!.words.slice(0, 4).join(' '));
  });
});

describe('claim step', () => {
  const released = { [`GET /api/emergency/r/${CODE}`]: request({ state: 'released', have: 2 }) };

  it('asks for no part when every needed part is stored', async () => {
    sessionStorage.setItem(KEY, JSON.stringify(['one', 'two']));
    const session = await signedInSession('user');
    core.claimAndGrant.mockResolvedValue({ ownerEmail: 'ann@example.com' });
    const { page, settle } = await open(`/emergency/r/${CODE}`, released, session);
    await until(() => pageText(page).includes('The vault has been released.'));
    expect(pageText(page)).toContain('Signed in as me@example.com.');
    expect(pageText(page)).toContain('2 key parts were entered in this browser already.');
    expect(page.querySelector('textarea')).toBeNull();

    await submit(button(page, 'Receive the vault'));
    await settle();
    expect(core.claimAndGrant.mock.calls[0]!.slice(2)).toEqual([CODE, ['one', 'two']]);
    expect(pageText(page)).toContain(
      "Done. ann@example.com's vault is now in your Tessalock account, read-only, under “Inherited from ann@example.com”.",
    );
    expect(sessionStorage.getItem(KEY)).toBeNull();
    await click(button(page, 'Open it'));
    expect(location.pathname).toBe('/vault');
  });

  it('asks only for the missing parts and shows a refusal', async () => {
    sessionStorage.setItem(KEY, JSON.stringify(['one']));
    core.claimAndGrant.mockRejectedValue(new ApiError(403, 'other_household'));
    const { page, settle } = await open(
      `/emergency/r/${CODE}`,
      released,
      await signedInSession('user'),
    );
    await until(() => pageText(page).includes('The vault has been released.'));
    expect(pageText(page)).toContain('1 key part was entered in this browser already.');
    expect(page.querySelectorAll('textarea')).toHaveLength(1);
    await type(field(page, ANOTHER_PART), ' two ');
    await submit(button(page, 'Receive the vault'));
    await settle();
    expect(core.claimAndGrant.mock.calls[0]![3]).toEqual(['one', 'two']);
    expect(problemOf(page)).toMatch(/household/i);
    expect(sessionStorage.getItem(KEY)).not.toBeNull();
  });

  it('offers an account, made here or signed into, without a session', async () => {
    const { page } = await open(`/emergency/r/${CODE}`, released);
    await until(() => pageText(page).includes('The vault has been released.'));
    expect(page.querySelectorAll('textarea')).toHaveLength(2);
    await click(button(page, 'Create a free account'));
    expect(field(page, 'Your email').getAttribute('autocomplete')).toBe('username');
    expect(field(page, 'Choose a password (at least 10 characters)').minLength).toBe(10);
    await click(button(page, 'I already have an account'));
    expect(queryButton(page, 'Create account')).toBeUndefined();
    expect(queryButton(page, 'Sign in')).toBeDefined();
    expect(page.querySelector('.signin-frame')).toBeNull();
  });

  it('makes an account with the parts, then its authenticator and a bare vault', async () => {
    sessionStorage.setItem(KEY, JSON.stringify(['one']));
    const session = await signedInSession('user');
    const created = { totpSecret: 'JBSWY3DPEHPK3PXP', otpauthUri: 'otpauth://totp/x?secret=J' };
    core.signUpForEmergency.mockResolvedValue(created);
    core.confirmSignUpTotp.mockResolvedValue(session);
    core.ensurePersonalVault.mockResolvedValue([]);
    const { page, settle, signedIn } = await open(`/emergency/r/${CODE}`, released);
    await until(() => pageText(page).includes('The vault has been released.'));
    await type(field(page, ANOTHER_PART), 'two');
    await click(button(page, 'Create a free account'));
    await type(field(page, 'Your email'), ' bob@example.com ');
    await type(field(page, 'Choose a password (at least 10 characters)'), 'a long password');
    await submit(button(page, 'Create account'));
    await settle();
    expect(core.signUpForEmergency.mock.calls[0]![1]).toEqual({
      email: 'bob@example.com',
      password: 'a long password',
      code: CODE,
      parts: ['one', 'two'],
    });
    await type(field(page, '6-digit code from the app'), '123 456');
    await submit(button(page, 'Confirm'));
    await settle();
    expect(core.confirmSignUpTotp.mock.calls[0]!.slice(1)).toEqual([created, '123456']);
    expect(core.ensurePersonalVault.mock.calls[0]![2]).toEqual({ folders: [] });
    expect(signedIn).toEqual([session]);
  });

  it('recovers the own vault with the code stripped of white space', async () => {
    sessionStorage.setItem(KEY, JSON.stringify(['one', 'two']));
    const session = await signedInSession('user');
    core.recoverOwnVault.mockResolvedValue(session);
    const { page, settle, signedIn } = await open(`/emergency/r/${CODE}`, released);
    await until(() => pageText(page).includes('The vault has been released.'));
    await click(button(page, 'This is my own vault: I forgot my password'));
    expect(pageText(page)).toContain('Recover my own vault');
    expect(page.querySelector('textarea')).toBeNull();

    await type(field(page, 'Code from your authenticator app'), ' 123 456 ');
    await type(field(page, 'New password'), 'a new long password');
    await type(field(page, 'New password again'), 'a new long passwore');
    expect(button(page, 'Recover').disabled).toBe(true);
    await type(field(page, 'New password again'), 'a new long password');
    await submit(button(page, 'Recover'));
    await settle();
    expect(core.recoverOwnVault.mock.calls[0]![1]).toMatchObject({
      code: CODE,
      parts: ['one', 'two'],
      totpCode: '123456',
      newPassword: 'a new long password',
    });
    expect(signedIn).toEqual([session]);
    expect(location.pathname).toBe('/vault');
    expect(sessionStorage.getItem(KEY)).toBeNull();
  });

  it('goes back from the recovery form to the claim', async () => {
    const { page } = await open(`/emergency/r/${CODE}`, released);
    await until(() => pageText(page).includes('The vault has been released.'));
    await click(button(page, 'This is my own vault: I forgot my password'));
    await click(button(page, 'Back'));
    expect(queryButton(page, 'Create a free account')).toBeDefined();
  });
});
