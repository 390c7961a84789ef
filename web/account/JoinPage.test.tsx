// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import type { AccountInfo } from '../core/account';
import { ApiError, type CookieClient } from '../core/api';
import { button, field, mount, pageText, problemOf, unmountAll, until } from '../ui/testing';
import { JoinPage } from './JoinPage';

vi.mock('../pageKit/useBrand', () => ({ useBrand: () => null }));

afterEach(async () => {
  await unmountAll();
  history.replaceState(null, '', '/');
});

async function open(search: string, me: AccountInfo | null = null, refuse?: ApiError) {
  history.replaceState(null, '', `/join${search}`);
  const asked: string[] = [];
  const http = {
    get: async (path: string) => {
      asked.push(path);
      if (refuse) throw refuse;
      return { email: 'bo@example.com', tenantName: 'ann@example.com', role: 'member' };
    },
  } as unknown as CookieClient;
  const signedOut: unknown[] = [];
  const root = await mount(
    <AppContext.Provider value={idleAppContext(http)}>
      <JoinPage me={me} onSignedIn={() => {}} onSignOut={() => signedOut.push(1)} />
    </AppContext.Provider>,
  );
  return { root, asked, signedOut };
}

const invalid =
  'This invitation link has already been used, has expired, or was withdrawn. Ask whoever invited you to send a new one.';

describe('JoinPage', () => {
  it('opens the sign-up for the invited address', async () => {
    const { root, asked } = await open('?token=a%2Bb');
    await until(() => pageText(root).includes('Join ann@example.com on Tessalock'));
    expect(asked).toEqual(['/api/join/a%2Bb']);
    expect(field(root, 'Email').value).toBe('bo@example.com');
    expect(field(root, 'Email').readOnly).toBe(true);
    expect(button(root, 'Join')).toBeTruthy();
  });

  it.each([
    ['without a token', '', undefined],
    ['for a spent token', '?token=old', new ApiError(404, 'invite_invalid', {})],
  ])('refuses %s, with a way to sign in', async (_, search, refusal) => {
    const { root, asked } = await open(search, null, refusal);
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe(invalid);
    expect(asked).toHaveLength(search ? 1 : 0);
    expect(root.querySelector('a')?.textContent).toBe('Sign in');
  });

  it('asks a signed-in browser to sign out first', async () => {
    const me = { id: 'u1', email: 'ann@example.com' } as AccountInfo;
    const { root, asked, signedOut } = await open('?token=abc', me);
    expect(pageText(root)).toContain(
      'You are signed in as ann@example.com. An invitation creates a new account, so sign out first, then open the link again.',
    );
    button(root, 'Sign out').click();
    expect(signedOut).toHaveLength(1);
    expect(asked).toEqual([]);
  });
});
