// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AccountInfo, Session } from '../core/account';
import { createHttp } from '../core/api';
import { fakeFetch, jsonResponse, type SentRequest } from '../core/api/testing';
import { EXPIRED_SENTENCE } from '../core/errors';
import type { AppContextValue } from './AppContext';

const seen = vi.hoisted(() => ({
  app: undefined as AppContextValue | undefined,
  suspended: false,
}));

vi.mock('../account/SignInPage', () => ({
  SignInPage: ({ onSignedIn }: { onSignedIn(session: Session): void }) => (
    <button onClick={() => onSignedIn(newSession())}>sign-in page</button>
  ),
}));
vi.mock('../account/UnlockPage', () => ({
  UnlockPage: ({ me, onUnlocked }: { me: AccountInfo; onUnlocked(session: Session): void }) => (
    <button data-phone={me.phoneSignin?.mode} onClick={() => onUnlocked(newSession())}>
      unlock page
    </button>
  ),
}));
vi.mock('../account/SignUpPage', () => ({
  SignUpPage: ({ onSignedIn }: { onSignedIn(session: Session): void }) => (
    <button onClick={() => onSignedIn(newSession())}>sign-up page</button>
  ),
}));
vi.mock('../vault/VaultPage', async () => {
  const { useApp } = await import('./AppContext');
  const { AppShell } = await import('./AppShell');
  return {
    VaultPage: () => {
      seen.app = useApp();
      return <AppShell current="vault">vault page</AppShell>;
    },
  };
});

const me: AccountInfo = {
  id: 'acc-1',
  email: 'ann@example.org',
  role: 'member',
  record: {} as AccountInfo['record'],
};
function newSession(role = 'member'): Session {
  return {
    me: { ...me, role, signPublicKey: null, deletionDueAt: null, suspended: seen.suspended },
    vmk: new Uint8Array(32),
    keyPair: {} as Session['keyPair'],
  };
}

type Answer = (request: SentRequest) => Response | Promise<Response>;
let answer: Answer;
let sent: SentRequest[];
let root: HTMLElement;

async function start(path: string, firstAnswer: Answer) {
  history.replaceState({}, '', path);
  answer = firstAnswer;
  const fake = fakeFetch((request) => answer(request));
  sent = fake.sent;
  const { App } = await import('./App');
  await act(async () => {
    render(<App http={createHttp({ base: 'https://vault.example', fetch: fake.fetch })} />, root);
  });
  await settle();
}

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const text = () => root.textContent ?? '';
const button = (label: string) =>
  [...root.querySelectorAll('button')].find((b) => b.textContent === label)!;
async function press(label: string) {
  await act(() => button(label).click());
  await settle();
}
const signedOut: Answer = () => jsonResponse(401, { error: 'not_signed_in' });
const signedIn: Answer = () => jsonResponse(200, me);

beforeEach(() => {
  seen.app = undefined;
  seen.suspended = false;
  root = document.createElement('div');
  document.body.append(root);
});
afterEach(async () => {
  await act(() => render(null, root));
  root.remove();
});

describe('App start', () => {
  it('shows "Loading…" until the account is known, then the sign-in page for a 401', async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    await start('/vault', async () => {
      await held;
      return signedOut({} as SentRequest);
    });
    expect(text()).toBe('Loading…');
    release();
    await settle();
    expect(text()).toBe('sign-in page');
  });

  it('shows a failed first fetch with "Try again", which fetches again', async () => {
    await start('/vault', () => Promise.reject(new TypeError('network down')));
    expect(root.querySelector('[role=alert]')!.textContent).toMatch(/Cannot reach Tessalock/);
    answer = signedIn;
    await press('Try again');
    expect(text()).toBe('unlock page');
    expect(sent.filter((r) => r.url.endsWith('/api/me'))).toHaveLength(2);
  });

  it('shows the download page while the first fetch is still running', async () => {
    vi.stubGlobal('fetch', () => new Promise(() => {}));
    await start('/download', () => new Promise(() => {}));
    expect(root.querySelector('h1')!.textContent).toBe('Get Tessalock');
    vi.unstubAllGlobals();
  });
});

describe('App operations', () => {
  it('a sign-in at /signup holds the session, refreshes the account and goes to /vault', async () => {
    await start('/signup', signedOut);
    answer = signedIn;
    await press('sign-up page');
    expect(location.pathname).toBe('/vault');
    expect(text()).toContain('vault page');
    expect(seen.app!.session?.me.email).toBe('ann@example.org');
    expect(sent.filter((r) => r.url.endsWith('/api/me'))).toHaveLength(2);
  });

  it('Lock keeps the path and shows the unlock page; unlocking returns to it', async () => {
    await start('/somewhere', signedIn);
    await press('unlock page');
    expect(text()).toContain('vault page');
    await press('Lock');
    expect(location.pathname).toBe('/somewhere');
    expect(text()).toBe('unlock page');
  });

  it('a refresh that returns after an early lock still describes the account to unlock', async () => {
    await start('/vault', signedOut);
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    answer = async () => {
      await held;
      return jsonResponse(200, { ...me, phoneSignin: { mode: 'free' } });
    };
    await press('sign-in page');
    await press('Lock');
    expect(button('unlock page').dataset.phone).toBeUndefined();
    release();
    await settle();
    expect(button('unlock page').dataset.phone).toBe('free');
  });

  it('a refresh that returns after a sign-out does not bring the account back', async () => {
    await start('/vault', signedOut);
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    answer = async (request) => {
      if (request.url.endsWith('/api/logout')) return jsonResponse(200, {});
      await held;
      return jsonResponse(200, me);
    };
    await press('sign-in page');
    await press('Sign out');
    release();
    await settle();
    expect(text()).toBe('sign-in page');
  });

  it('Sign out ends the service session and replaces the location with /login', async () => {
    await start('/vault', signedIn);
    await press('unlock page');
    answer = (request) =>
      request.url.endsWith('/api/logout') ? jsonResponse(500, {}) : signedOut(request);
    const before = history.length;
    await press('Sign out');
    // The vault page's first sync may still be on its way; only the logout matters here.
    expect(sent.filter((r) => r.url.endsWith('/api/logout'))).toMatchObject([
      { method: 'POST', url: 'https://vault.example/api/logout' },
    ]);
    expect(location.pathname).toBe('/login');
    expect(history.length).toBe(before);
    expect(text()).toBe('sign-in page');
  });

  it('expired shows the inactivity notice above the sign-in page', async () => {
    await start('/vault', signedIn);
    await press('unlock page');
    await act(() => seen.app!.expired());
    expect(root.querySelector('[role=status]')!.textContent).toBe(EXPIRED_SENTENCE);
    expect(text()).toContain('sign-in page');
  });

  it('deleted shows the date written long and goes to /login', async () => {
    await start('/vault', signedIn);
    await press('unlock page');
    await act(() => seen.app!.deleted(new Date(2027, 0, 9, 12).toISOString()));
    expect(root.querySelector('[role=status]')!.textContent).toBe(
      'Your account will be deleted on 09 January 2027. Sign in before then to keep it.',
    );
    expect(location.pathname).toBe('/login');
  });

  it('drops a health result that arrives after the session changed', async () => {
    await start('/vault', signedIn);
    await press('unlock page');
    const result = (weak: number) => ({
      items: {},
      counts: { weak, reused: 0, breached: 0, missing2fa: 0 },
      checked: 0,
      breachChecked: false,
      breachError: false,
    });
    const setHealthOfCheck = seen.app!.setHealth;
    await act(() => setHealthOfCheck(result(1)));
    expect(seen.app!.health).toEqual(result(1));

    const lateSetHealth = seen.app!.setHealth;
    await press('Lock');
    await press('unlock page');
    expect(seen.app!.health).toBeNull();
    await act(() => lateSetHealth(result(2)));
    expect(seen.app!.health).toBeNull();
  });

  it('the shell offers "Business" to admins only and marks the current page', async () => {
    await start('/vault', signedIn);
    await press('unlock page');
    const links = () => [...root.querySelectorAll('nav[aria-label=Main] a')];
    expect(links().map((a) => a.textContent)).toEqual([
      'Vault',
      'Passwords',
      'Authenticator',
      'Checklist',
      'Shares',
      'Settings',
    ]);
    expect(root.querySelector('[aria-current=page]')!.textContent).toBe('Vault');
    await act(() => seen.app!.setSession(newSession('admin')));
    expect(links().map((a) => a.textContent)).toContain('Business');
  });

  it('a suspended account that signs in sees its page and asks only what that page needs', async () => {
    await start('/vault', signedOut);
    seen.suspended = true;
    answer = (request) => {
      if (request.url.endsWith('/api/me')) return jsonResponse(200, { ...me, suspended: true });
      if (request.url.endsWith('/api/emergency/requests'))
        return jsonResponse(200, { requests: [] });
      return jsonResponse(403, { error: 'account_suspended' });
    };
    await press('sign-in page');
    expect(root.querySelector('h1')!.textContent).toBe('Your account is suspended');
    expect(text()).toContain(
      'Your account has been suspended by whoever manages your household’s Tessalock'.replace(
        '’',
        "'",
      ),
    );
    expect(text()).toContain('Nobody is trying to open your vault.');
    expect(root.querySelector('[role=alert]')?.textContent ?? '').toBe('');
    const paths = new Set(sent.map((request) => new URL(request.url).pathname));
    expect([...paths].sort()).toEqual(['/api/emergency/requests', '/api/me']);
  });
});
