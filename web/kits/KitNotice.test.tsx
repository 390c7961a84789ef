// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import type { Session } from '../core/account';
import { ApiError, type CookieClient } from '../core/api';
import type { OpsVault } from '../core/operations';
import { mount, pageText, unmountAll, until } from '../ui/testing';
import { hasKit, issueKit } from './issue';
import { KitNotice } from './KitNotice';

afterEach(unmountAll);

const NOTICE =
  'No emergency kit yet: nobody can open this vault if something happens to you. Set one up';

const vaultOf = (fields: Partial<OpsVault> = {}): OpsVault => ({
  id: 'v1',
  kind: 'personal',
  role: 'owner',
  keyVersion: 1,
  key: new Uint8Array(32),
  name: 'Personal',
  readOnly: false,
  ...fields,
});

/** A service with the given kit answer (none: 404), counting the questions. */
function service(answer: 'none' | 'kit' | 'down') {
  const get = vi.fn(async () => {
    if (answer === 'none') throw new ApiError(404, 'not_found', {});
    if (answer === 'down') throw new ApiError(500, 'server_error', {});
    return { m: 2, n: 3, delayDays: 7, createdAt: '2024-03-05T12:00:00Z', parts: [] };
  });
  const put = vi.fn(async () => ({}));
  return { get, put, http: { get, put } as unknown as CookieClient };
}

const newSession = () =>
  ({ me: { id: 'a1', email: 'ann@example.com' }, vmk: new Uint8Array(32).fill(7) }) as Session;

function notice(http: CookieClient, session: Session, vault = vaultOf()) {
  return mount(
    <AppContext.Provider value={{ ...idleAppContext(http), session }}>
      <div>
        <KitNotice vault={vault} />
      </div>
    </AppContext.Provider>,
  );
}

describe('the kit notice of the vault page', () => {
  it('links to the emergency settings when the account has no kit', async () => {
    const { http } = service('none');
    const root = await notice(http, newSession());
    await until(() => pageText(root) === NOTICE);
    expect(root.querySelector('a')?.getAttribute('href')).toBe('/settings/emergency');
  });

  it.each([
    ['a kit exists', 'kit', vaultOf()],
    ['the question failed', 'down', vaultOf()],
    ['the vault is inherited', 'none', vaultOf({ readOnly: true })],
    ['the vault is shared', 'none', vaultOf({ kind: 'shared' })],
  ] as const)('stays away when %s', async (_, answer, vault) => {
    const { http, get } = service(answer);
    const root = await notice(http, newSession(), vault);
    await until(() => get.mock.calls.length === 1);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(pageText(root)).toBe('');
  });

  it('asks the service once per sign-in, and again after a failure', async () => {
    const { http, get } = service('none');
    const session = newSession();
    await notice(http, session);
    await notice(http, session, vaultOf({ id: 'v2' }));
    expect(await hasKit(http, session)).toBe(false);
    expect(get).toHaveBeenCalledTimes(1);
    await hasKit(http, newSession());
    expect(get).toHaveBeenCalledTimes(2);

    const down = service('down');
    const other = newSession();
    await expect(hasKit(down.http, other)).rejects.toThrow();
    await expect(hasKit(down.http, other)).rejects.toThrow();
    expect(down.get).toHaveBeenCalledTimes(2);
  });

  it('goes away once a kit is issued in the same sign-in', async () => {
    const { http, get } = service('none');
    const session = newSession();
    expect(await hasKit(http, session)).toBe(false);
    await issueKit(http, session, { m: 2, n: 2, delayDays: 7, holders: ['A', 'B'] });
    const root = await notice(http, session);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(pageText(root)).toBe('');
    expect(get).toHaveBeenCalledTimes(1);
  });
});
