// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { AppContext, idleAppContext } from '../../pageKit/AppContext';
import { ApiError, type CookieClient } from '../../core/api';
import { mount, pageText, problemOf, unmountAll, until } from '../../ui/testing';
import { act } from 'preact/test-utils';
import { PhoneSignInPanel } from './PhoneSignInPanel';

afterEach(unmountAll);

function fakeAccount(phoneSignin: unknown, refuse?: string) {
  const sent: unknown[] = [];
  const http = {
    get: async () => ({ phoneSignin }),
    put: async (_path: string, body: unknown) => {
      sent.push(body);
      if (refuse) throw new ApiError(409, refuse, {});
      return body;
    },
  } as unknown as CookieClient;
  return { http, sent };
}

const show = async (http: CookieClient) => {
  const root = await mount(
    <AppContext.Provider value={idleAppContext(http)}>
      <PhoneSignInPanel />
    </AppContext.Provider>,
  );
  await until(() => root.querySelector('input') !== null);
  return root;
};
const radio = (root: Element, mode: string) =>
  root.querySelector<HTMLInputElement>(`input[type="radio"][value="${mode}"]`)!;
const checkbox = (root: Element) => root.querySelector<HTMLInputElement>('input[type="checkbox"]')!;
const choose = (input: HTMLInputElement) =>
  act(() => {
    input.checked = !input.checked || input.type === 'radio';
    input.dispatchEvent(new Event('change', { bubbles: true }));
  });

describe('PhoneSignInPanel', () => {
  it('sends numberMatch true for phone only, even with the box cleared', async () => {
    const { http, sent } = fakeAccount({ mode: 'code', numberMatch: true });
    const root = await show(http);
    expect(checkbox(root).disabled).toBe(false);
    await choose(checkbox(root));
    await until(() => sent.length === 1);
    expect(sent[0]).toEqual({ mode: 'code', numberMatch: false });
    await until(() => !checkbox(root).checked);
    await choose(radio(root, 'free'));
    await until(() => sent.length === 2);
    expect(sent[1]).toEqual({ mode: 'free', numberMatch: true });
    await until(() => checkbox(root).disabled);
    expect(checkbox(root).checked).toBe(true);
    expect(pageText(root)).toContain('so the matching number is always asked.');
  });

  it('reads the defaults and the policy', async () => {
    const root = await show(
      fakeAccount({ policy: { phoneRequired: true, phoneUsable: false, freeAllowed: false } }).http,
    );
    expect(radio(root, 'off').checked).toBe(true);
    expect(radio(root, 'free').disabled).toBe(true);
    expect(checkbox(root).disabled).toBe(true);
    expect(pageText(root)).toContain('Your organisation requires the phone');
    expect(pageText(root)).toContain('so the phone cannot be used here.');
  });

  it('says what to do when there is no phone', async () => {
    const root = await show(fakeAccount({ mode: 'off' }, 'no_phone').http);
    await choose(radio(root, 'code'));
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toMatch(/^Open Tessalock on your phone, sign in/);
    expect(radio(root, 'off').checked).toBe(true);
  });

  it('stays hidden when the account cannot be read', async () => {
    const http = { get: () => Promise.reject(new Error('offline')) } as unknown as CookieClient;
    const root = await mount(
      <AppContext.Provider value={idleAppContext(http)}>
        <PhoneSignInPanel />
      </AppContext.Provider>,
    );
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(root.innerHTML).toBe('');
  });
});
