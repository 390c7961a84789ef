// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { act } from 'preact/test-utils';
import { AppContext, idleAppContext } from '../../pageKit/AppContext';
import { ApiError, type CookieClient } from '../../core/api';
import { errorMessage } from '../../core/errors';
import type { Nomination } from '../../core/emergency';
import { button, click, mount, pageText, queryButton, unmountAll, until } from '../../ui/testing';
import { NominatorsPanel } from './NominatorsPanel';

afterEach(unmountAll);

const nomination = (state: string | null): Nomination => ({
  id: 'n1',
  ownerEmail: 'ann@example.com',
  delayDays: 14,
  latest: state === null ? null : { code: 'C', state, releaseAt: '2030-01-08T10:00:00.000Z' },
});

function fakeService(nominations: Nomination[]) {
  const posted: string[] = [];
  const http = {
    get: async () => ({ nominations }),
    post: async (path: string) => {
      posted.push(path);
      return {};
    },
  } as unknown as CookieClient;
  return { http, posted };
}

const show = (http: CookieClient) =>
  mount(
    <AppContext.Provider value={idleAppContext(http)}>
      <NominatorsPanel />
    </AppContext.Provider>,
  );

describe('NominatorsPanel', () => {
  it('stays hidden without nominations', async () => {
    const root = await show(fakeService([]).http);
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(root.innerHTML).toBe('');
  });

  it('says why the nominations could not be read', async () => {
    const http = {
      get: async () => Promise.reject(new ApiError(0, 'offline')),
    } as unknown as CookieClient;
    const root = await show(http);
    await until(() => pageText(root).includes(errorMessage(new ApiError(0, 'offline'))));
  });

  it.each([
    ['waiting', 'You asked. It opens on', false],
    ['released', 'Open ann@example.com’s vault', false],
    ['cancelled', 'Your last request was refused or cancelled.', true],
    [null, 'named you as the person', true],
  ])('in state %s says "%s"', async (state, text, canAsk) => {
    const root = await show(fakeService([nomination(state)]).http);
    await until(() => pageText(root).includes('named you'));
    expect(pageText(root)).toContain(text);
    expect(queryButton(root, 'Ask for access…') !== undefined).toBe(canAsk);
  });

  it('asks only after the warning', async () => {
    const { http, posted } = fakeService([nomination(null)]);
    const root = await show(http);
    await until(() => queryButton(root, 'Ask for access…') !== undefined);
    await click(button(root, 'Ask for access…'));
    expect(pageText(root)).toContain('have 14 days to refuse. Every step is recorded.');
    expect(posted).toEqual([]);
    await click(button(root, 'Ask for access'));
    await until(() => posted.length === 1);
    expect(posted).toEqual(['/api/emergency/nominations/n1/request']);
  });
});
