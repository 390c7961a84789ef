// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { AppContext, idleAppContext } from '../../pageKit/AppContext';
import { ApiError, type CookieClient } from '../../core/api';
import type { OwnEmergencyRequest } from '../../core/emergency';
import type { Session } from '../../core/account';
import { button, click, mount, pageText, unmountAll, until } from '../../ui/testing';
import { EmergencyAccessPanel } from './EmergencyAccessPanel';

afterEach(unmountAll);

const request = (id: string, extra: Partial<OwnEmergencyRequest>): OwnEmergencyRequest => ({
  id,
  code: `CODE-${id}`,
  kind: 'kit',
  state: 'collecting',
  have: 1,
  need: 3,
  expiresAt: null,
  releaseAt: null,
  createdAt: '2030-01-01T10:00:00.000Z',
  ...extra,
});

function fakeService(kit: unknown, requests: OwnEmergencyRequest[]) {
  const calls: string[] = [];
  let listed = requests;
  const http = {
    get: async (path: string) => {
      calls.push(`GET ${path}`);
      if (path === '/api/emergency/requests') return { requests: listed };
      if (path === '/api/emergency/kit' && kit) return kit;
      throw new ApiError(404, 'not_found', {});
    },
    post: async (path: string) => {
      calls.push(`POST ${path}`);
      const id = path.split('/').at(-2);
      listed = listed.map((one) => (one.id === id ? { ...one, state: 'cancelled' } : one));
      return {};
    },
  } as unknown as CookieClient;
  return { http, calls };
}

const show = (http: CookieClient) =>
  mount(
    <AppContext.Provider value={idleAppContext(http)}>
      <EmergencyAccessPanel />
    </AppContext.Provider>,
  );

const kitOf = (delayDays: number) => ({
  m: 2,
  n: 3,
  delayDays,
  createdAt: '2030-01-01T10:00:00.000Z',
  parts: [
    { x: 1, holderLabel: 'Sam' },
    { x: 2, holderLabel: 'Bank box' },
    { x: 3, holderLabel: 'Lawyer' },
  ],
});

describe('EmergencyAccessPanel', () => {
  it('offers to set up a kit when there is none, and opens the kit wizard', async () => {
    const { http } = fakeService(undefined, []);
    const session = { me: { email: 'ann@example.com' }, vmk: new Uint8Array(32) } as Session;
    const root = await mount(
      <AppContext.Provider value={{ ...idleAppContext(http), session }}>
        <EmergencyAccessPanel />
      </AppContext.Provider>,
    );
    await until(() => pageText(root).includes('Set up an emergency kit'));
    expect(pageText(root)).toContain(
      'You have no emergency kit. Without one, nobody can open your vault if something happens to you.',
    );
    await click(button(root, 'Set up an emergency kit'));
    expect(pageText(root)).toContain("If you can't open your vault, who can?");
    expect(pageText(root)).not.toContain('Issuing a new kit makes every part');
  });

  it.each([
    [0, 'Your kit: any 2 of 3 parts, no waiting period. Issued'],
    [7, 'Your kit: any 2 of 3 parts, then a 7-day waiting period. Issued'],
  ])('describes a kit with a %i-day wait', async (delayDays, text) => {
    const root = await show(fakeService(kitOf(delayDays), []).http);
    await until(() => pageText(root).includes('Your kit'));
    expect(pageText(root)).toContain(text);
    expect(pageText(root)).toContain('Part 2: Bank box');
    expect(pageText(root)).toContain('Issue a new kit');
  });

  it('shows one alert per active request, each cancelling its own', async () => {
    const { http, calls } = fakeService(null, [
      request('n1', { kind: 'nominee', state: 'waiting', releaseAt: '2030-01-08T10:00:00.000Z' }),
      request('k1', { have: 1, need: 3 }),
      request('old', { state: 'expired' }),
    ]);
    const root = await show(http);
    await until(() => root.querySelectorAll('.emergency-alert').length === 2);
    const alerts = [...root.querySelectorAll('.emergency-alert')];
    expect(alerts[0]!.textContent).toContain(
      'Your nominated partner has asked to open your vault.',
    );
    expect(alerts[1]!.textContent).toContain('1 of 3 key parts entered so far.');
    expect(pageText(root)).toContain('You have no emergency kit.');
    expect(pageText(root)).toContain(': key parts, expired');
    await click(alerts[1]!.querySelector('button')!);
    await until(() => root.querySelectorAll('.emergency-alert').length === 1);
    expect(calls).toContain('POST /api/emergency/requests/k1/cancel');
    expect(root.querySelector('.emergency-alert')!.textContent).toContain('nominated partner');
  });
});
