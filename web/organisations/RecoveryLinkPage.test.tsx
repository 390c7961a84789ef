// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import { ApiError, type CookieClient } from '../core/api';
import { createAccountKeys, sealToPublicKey, type AccountRecord } from '../core/crypto';
import { fastKdf, weak } from '../core/crypto/testing';
import { recoveryWords } from '../core/recovery';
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
import { RecoveryLinkPage, signInAgain } from './RecoveryLinkPage';

vi.mock('../pageKit/useBrand', () => ({ useBrand: () => null }));

afterEach(unmountAll);

const gone =
  'This recovery link has been used, was cancelled, or is more than a day old. Ask your administrator to start a new one.';

interface Answers {
  link?: () => unknown;
  answer?: (requestPublicKey: string) => Promise<unknown>;
}

async function open({ link = () => ({ email: 'bo@example.com' }), answer }: Answers = {}) {
  const posted: { path: string; body: Record<string, unknown> }[] = [];
  let requestPublicKey = '';
  const http = {
    get: async (path: string) => {
      if (path.endsWith('/answer')) return answer ? answer(requestPublicKey) : { state: 'keyed' };
      return link();
    },
    post: async (path: string, body: Record<string, unknown>) => {
      posted.push({ path, body });
      requestPublicKey = body.requestPublicKey as string;
      return { resetSecret: 'secret' };
    },
  } as unknown as CookieClient;
  const root = await mount(
    <AppContext.Provider value={idleAppContext(http)}>
      <RecoveryLinkPage token="tok" />
    </AppContext.Provider>,
  );
  await until(() => !pageText(root).includes('Loading…'));
  return { root, posted, key: () => requestPublicKey };
}

async function keyStep(root: HTMLElement, code = ' 123 456 ') {
  await type(field(root, 'The code from your authenticator app'), code);
  await submit(button(root, 'Continue'));
}

describe('RecoveryLinkPage', () => {
  it('sends the code without white space and shows the words of its own request key', async () => {
    const { root, posted, key } = await open();
    expect(pageText(root)).toContain(
      'Your administrator started a recovery of bo@example.com. Keep this page open',
    );
    await keyStep(root);
    await until(() => pageText(root).includes('Waiting for your administrator'));
    expect(posted[0]).toMatchObject({ path: '/api/recovery/r/tok/key', body: { code: '123456' } });
    const words = root.querySelector('[aria-label="Recovery words"]')?.textContent;
    expect(words).toBe(recoveryWords(key()).join(' '));
  });

  it.each([
    [new ApiError(404, 'not_found'), null],
    [new ApiError(0, 'offline'), expect.any(String)],
  ])('a link that does not load (%s) says so', async (failure, problem) => {
    const { root } = await open({
      link: () => {
        throw failure;
      },
    });
    expect(pageText(root)).toContain(gone);
    expect(problemOf(root)).toEqual(problem);
  });

  it('asks for a new password once the key arrives; 9 characters are not enough', async () => {
    const account = await createAccountKeys('old password', fastKdf, weak);
    const answered = async (key: string) => ({
      state: 'answered',
      resealedVmk: await sealToPublicKey(key, account.session.vmk),
      record: account.record,
    });
    const { root } = await open({ answer: answered });
    await keyStep(root);
    await until(() => pageText(root).includes('Your administrator unlocked your account.'));
    const set = () => button(root, 'Set new password');
    await type(field(root, 'New password (at least 10 characters)'), 'ninechars');
    await type(field(root, 'New password again'), 'ninechars');
    expect(set().disabled).toBe(true);
    await type(field(root, 'New password (at least 10 characters)'), 'tencharsxx');
    await type(field(root, 'New password again'), 'tencharsxx');
    expect(set().disabled).toBe(false);
  });

  it('stops waiting when what arrives does not open this account', async () => {
    const other = await createAccountKeys('other one', fastKdf, weak);
    const mine: AccountRecord = (await createAccountKeys('mine', fastKdf, weak)).record;
    const { root } = await open({
      answer: async (key) => ({
        state: 'answered',
        resealedVmk: await sealToPublicKey(key, other.session.vmk),
        record: mine,
      }),
    });
    await keyStep(root);
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe(
      'What your administrator sent does not open this account. Ask them to cancel this recovery and start a new one.',
    );
    expect(pageText(root)).toContain('Read these six words');
  });

  it('signs in again on a fresh page, or in the desktop program by moving the App there', () => {
    history.replaceState({}, '', '/recover/tok');
    const click = () => new MouseEvent('click', { cancelable: true });
    const inBrowser = click();
    signInAgain(inBrowser, { location: { origin: 'https://app.example' } });
    expect([inBrowser.defaultPrevented, location.pathname]).toEqual([false, '/recover/tok']);
    const inDesktop = click();
    signInAgain(inDesktop, { __tessalockHost: { origin: 'https://service.example' } as never });
    expect([inDesktop.defaultPrevented, location.pathname]).toEqual([true, '/login']);
  });
});
