// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { describe, expect, it } from 'vitest';
import type { AccountInfo, Session } from '../core/account';
import { AppContext, idleAppContext } from './AppContext';
import { ApiError } from '../core/api';
import { Banners, RECOVERY_OFFER, REVOKED_SENTENCE, SYNC_FAILING } from './Banners';
import { initialDeviceState } from './deviceRuntime';

const readOnly = { tenant: { readOnly: true } } as AccountInfo;
const session = {} as Session;

function shown(path: string, withSession: boolean, syncFailure: unknown = null) {
  const root = document.createElement('div');
  const value = {
    ...idleAppContext(),
    syncFailure,
    session: withSession ? session : null,
    device: { ...initialDeviceState, revoked: true },
    business: { recovery: { available: true, enrolled: false } },
  };
  act(() =>
    render(
      <AppContext.Provider value={value}>
        <Banners notice="A notice." accountInfo={readOnly} path={path}>
          <aside>inbox</aside>
        </Banners>
      </AppContext.Provider>,
      root,
    ),
  );
  return [...root.querySelectorAll('.banners > *')].map((line) => line.textContent);
}

describe('Banners', () => {
  it('come in their fixed order, the clip inbox last', () => {
    expect(shown('/vault', true)).toEqual([
      'A notice.',
      expect.stringMatching(/suspended|read-only/i),
      REVOKED_SENTENCE,
      `${RECOVERY_OFFER}Decide in Settings`,
      'inbox',
    ]);
  });

  it('leave out the recovery offer on /settings', () => {
    expect(shown('/settings', true)).toHaveLength(4);
  });

  it.each([
    [new ApiError(0, 'offline'), 'Cannot reach Tessalock.'],
    [new ApiError(200, 'bad_sync_answer'), 'Tessalock sent an answer that could not be used'],
    [new ApiError(502, 'http_502'), 'Something went wrong.'],
  ])('say that synchronisation fails, and why, after the notice', (failure, why) => {
    const lines = shown('/settings', true, failure);
    expect(lines[1]).toContain(SYNC_FAILING);
    expect(lines[1]).toContain(why);
    expect(shown('/settings', false, failure)).toEqual(['A notice.']);
  });

  it('without a session show only the notice', () => {
    expect(shown('/vault', false)).toEqual(['A notice.']);
  });
});
