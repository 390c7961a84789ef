// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext, type AppContextValue } from '../pageKit/AppContext';
import type { Session } from '../core/account';
import { ApiError, type CookieClient } from '../core/api';
import { minKdf } from '../core/crypto';
import { button, field, mount, pageText, submit, type, unmountAll, until } from '../ui/testing';
import { AboutPanel, OFFLINE_NOT_KEPT } from './AboutPanel';
import { DeleteAccountPanel } from './DeleteAccountPanel';
import { PasswordPanel, tooWeakSentence, WRONG_CURRENT_PASSWORD } from './PasswordPanel';
import { KEEP_IN_VIEW_MS } from './scrollWhileGrowing';

// Every password scores 2 here; the estimator itself has tests of its own.
vi.mock('../core/health/strength', () => ({ strength: () => ({ score: 2 }) }));

// Changing the password refuses the current one as the service does, without deriving keys.
vi.mock('../core/account', async (original) => ({
  ...(await original<typeof import('../core/account')>()),
  changeMasterPassword: vi.fn(async () => {
    throw new (await import('../core/api')).ApiError(401, 'bad_credentials');
  }),
}));

afterEach(async () => {
  await unmountAll();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  history.replaceState(null, '', '/');
});

const session = {
  me: {
    id: 'ann',
    email: 'ann@example.com',
    role: 'member',
    record: { kdf: { ...minKdf, salt: 'AAECAwQFBgcICQoLDA0ODw' } },
  },
} as unknown as Session;

/** A service that refuses every call with `code`, and logs what was sent. */
function refusingService(code: string) {
  const sent: string[] = [];
  const refuse = (path: string) => {
    sent.push(path);
    return Promise.reject(new ApiError(401, code, {}));
  };
  const http = { get: refuse, post: refuse, put: refuse, del: refuse } as unknown as CookieClient;
  return { http, sent };
}

const withContext = (ui: preact.VNode, context: Partial<AppContextValue>) => (
  <AppContext.Provider value={{ ...idleAppContext(), session, ...context }}>
    {ui}
  </AppContext.Provider>
);

describe('PasswordPanel', () => {
  it('refuses a password below the organisation’s minimum before sending anything', async () => {
    const service = refusingService('bad_credentials');
    const base = idleAppContext();
    const page = await mount(
      withContext(<PasswordPanel />, {
        http: service.http,
        policy: { ...base.policy, masterPasswordMinScore: 3 },
      }),
    );
    await type(field(page, 'Current password'), 'the old password');
    await type(field(page, 'New password'), 'password12');
    await type(field(page, 'New password again'), 'password12');
    await submit(button(page, 'Change password'));
    await until(() => pageText(page).includes('strength 2 of 4'));
    expect(page.querySelector('[role="status"]')?.textContent).toBe(tooWeakSentence(2));
    expect(service.sent).toEqual([]);
  });

  it('answers a wrong current password without speaking of an e-mail', async () => {
    const service = refusingService('bad_credentials');
    const page = await mount(withContext(<PasswordPanel />, { http: service.http }));
    await type(field(page, 'Current password'), 'not the password');
    await type(field(page, 'New password'), 'a long new password');
    await type(field(page, 'New password again'), 'a long new password');
    await submit(button(page, 'Change password'));
    await until(() => pageText(page).includes('current password.'));
    expect(page.querySelector('[role="status"]')?.textContent).toBe(WRONG_CURRENT_PASSWORD);
  });
});

describe('DeleteAccountPanel', () => {
  it('empties both fields after a wrong code and stays open', async () => {
    const service = refusingService('bad_code');
    const deleted = vi.fn();
    const page = await mount(withContext(<DeleteAccountPanel />, { http: service.http, deleted }));
    button(page, 'Delete my account…').click();
    await until(() => !!page.querySelector('form'));
    await type(field(page, 'Master password'), 'a long enough password');
    await type(field(page, 'Code from your authenticator app'), '123 456');
    expect(field(page, 'Code from your authenticator app').value).toBe('123456');
    expect(button(page, 'Delete my account').disabled).toBe(true);
    page.querySelector<HTMLInputElement>('input[type="checkbox"]')!.click();
    await until(() => !button(page, 'Delete my account').disabled);
    await submit(button(page, 'Delete my account'));
    await until(() => !!page.querySelector('[role="alert"]'));
    expect(service.sent).toEqual(['/api/me/deletion']);
    expect(field(page, 'Master password').value).toBe('');
    expect(field(page, 'Code from your authenticator app').value).toBe('');
    expect(deleted).not.toHaveBeenCalled();
  });

  /** Mounts the panel at "#delete" with a page whose body size changes are ours to announce. */
  async function openedAtDelete() {
    const observers: (() => void)[] = [];
    let observing = 0;
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(private readonly changed: () => void) {}
        observe() {
          observing++;
          observers.push(() => this.changed());
        }
        disconnect() {
          observing--;
          observers.length = 0;
        }
      },
    );
    const scrolled = vi.spyOn(HTMLElement.prototype, 'scrollIntoView').mockImplementation(() => {});
    history.replaceState(null, '', '/settings#delete');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await mount(withContext(<DeleteAccountPanel />, {}));
    const grow = () => observers.forEach((changed) => changed());
    return { scrolled, grow, observing: () => observing };
  }

  it('keeps itself in view while the page grows, until the user types', async () => {
    const { scrolled, grow, observing } = await openedAtDelete();
    expect(scrolled).toHaveBeenCalledTimes(1);
    grow();
    grow();
    expect(scrolled).toHaveBeenCalledTimes(3);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
    grow();
    expect(scrolled).toHaveBeenCalledTimes(3);
    expect(observing()).toBe(0);
  });

  it('stops after ten seconds', async () => {
    const { scrolled, grow, observing } = await openedAtDelete();
    vi.advanceTimersByTime(KEEP_IN_VIEW_MS - 1);
    grow();
    expect(scrolled).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(1);
    grow();
    expect(scrolled).toHaveBeenCalledTimes(2);
    expect(observing()).toBe(0);
  });

  it('leaves the page where it is without "#delete"', async () => {
    const scrolled = vi.spyOn(HTMLElement.prototype, 'scrollIntoView').mockImplementation(() => {});
    await mount(withContext(<DeleteAccountPanel />, {}));
    expect(scrolled).not.toHaveBeenCalled();
  });
});

describe('AboutPanel', () => {
  it('says in the desktop program that the offline copy is not kept', async () => {
    vi.stubGlobal('__tessalockHost', { origin: 'http://127.0.0.1:1' });
    const page = await mount(<AboutPanel />);
    await until(() => !pageText(page).includes('checking…'));
    expect(pageText(page)).toContain(`Offline copy: ${OFFLINE_NOT_KEPT}`);
    expect(pageText(page)).toContain('not kept in this browser yet');
  });
});
