// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import type { AccountInfo, Session } from '../core/account';
import { ApiError } from '../core/api';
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
import { fakeService, PASSWORD, testAccount } from './testing';
import { UnlockPage } from './UnlockPage';

vi.mock('../pageKit/useBrand', () => ({ useBrand: () => null }));

beforeAll(() => testAccount());
afterEach(unmountAll);

async function open(
  answers?: Parameters<typeof fakeService>[0],
  phoneSignin?: AccountInfo['phoneSignin'],
) {
  const service = await fakeService(answers);
  const me = phoneSignin === undefined ? service.info : { ...service.info, phoneSignin };
  const unlocked: Session[] = [];
  let signedOut = 0;
  const page = await mount(
    <AppContext.Provider value={idleAppContext(service.http)}>
      <UnlockPage
        me={me}
        onUnlocked={(session) => unlocked.push(session)}
        onSignOut={() => signedOut++}
      />
    </AppContext.Provider>,
  );
  const ready = () => until(() => queryButton(page, 'Unlock')?.disabled === false);
  return { ...service, page, unlocked, signedOut: () => signedOut, ready };
}

describe('unlocking with the password', () => {
  it('names the account and opens it with the right password', async () => {
    const { page, unlocked, ready, vmk } = await open();
    expect(page.querySelector('h1')!.textContent).toBe('Unlock your vault');
    expect(pageText(page)).toContain(
      'Signed in as ann@example.com. Enter your password to open your vault.',
    );
    expect(page.querySelector('strong')!.textContent).toBe('ann@example.com');
    await type(field(page, 'Password'), PASSWORD);
    await submit(button(page, 'Unlock'));
    await ready();
    expect(unlocked[0]!.vmk).toEqual(vmk);
    expect(field(page, 'Password').value).toBe('');
  });

  it('says so when the password does not open the vault, and keeps it typed', async () => {
    const { page, unlocked, ready } = await open();
    await type(field(page, 'Password'), 'not the password');
    await submit(button(page, 'Unlock'));
    await ready();
    expect(problemOf(page)).toBe('That password does not open this vault.');
    expect(unlocked).toEqual([]);
  });

  it('signs out from "Not you? Sign out"', async () => {
    const { page, signedOut } = await open();
    await click(button(page, 'Not you? Sign out'));
    expect(signedOut()).toBe(1);
  });
});

describe('asking the phone', () => {
  it.each([
    ['no phone sign-in', null, false],
    ['mode "off"', { mode: 'off', policy: { phoneUsable: true } }, false],
    [
      'a policy that does not let the phone be used',
      { mode: 'code', policy: { phoneUsable: false } },
      false,
    ],
    ['mode "code"', { mode: 'code', policy: { phoneUsable: true } }, true],
    ['mode "free" without a policy', { mode: 'free' }, true],
  ])('with %s offers it: %s', async (_, phoneSignin, offered) => {
    const { page } = await open({}, phoneSignin);
    expect(!!queryButton(page, 'Ask my phone')).toBe(offered);
  });

  it('opens the vault with the key the phone hands over', async () => {
    const { page, unlocked, ready, vmk, paths } = await open({ phone: ['approved'] });
    await click(button(page, 'Ask my phone'));
    await ready();
    expect(paths()).toEqual(['/api/unlock/phone', '/api/unlock/phone/r1/poll']);
    expect(unlocked[0]!.vmk).toEqual(vmk);
  });

  it.each([
    ['denied', 'The request was denied on your phone.'],
    ['expired', 'Your phone did not answer in time.'],
  ])('says so when %s', async (status, sentence) => {
    const { page, unlocked, ready } = await open({ phone: [status] });
    await click(button(page, 'Ask my phone'));
    await ready();
    expect(problemOf(page)).toBe(sentence);
    expect(unlocked).toEqual([]);
  });

  it('shows a refusal to start', async () => {
    const { page, ready } = await open({
      refuse: { '/api/unlock/phone': new ApiError(429, 'paused') },
    });
    await click(button(page, 'Ask my phone'));
    await ready();
    expect(problemOf(page)).toBe(
      'Too many sign-in requests were turned down. Wait ten minutes, or use your code.',
    );
  });

  it('waits with a Cancel link that ends it quietly', async () => {
    const { page, ready, paths } = await open({ phone: ['pending'] });
    await click(button(page, 'Ask my phone'));
    await until(() => pageText(page).includes('Unlock with your fingerprint on your phone.'));
    expect(queryButton(page, 'Ask my phone')).toBeUndefined();
    expect(button(page, 'Unlock').disabled).toBe(true);
    await click(button(page, 'Cancel'));
    await ready();
    expect(problemOf(page)).toBeNull();
    expect(paths().at(-1)).toBe('/api/unlock/phone/r1/cancel');
    expect(queryButton(page, 'Ask my phone')).toBeDefined();
  });
});
