// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { AppContext, idleAppContext } from '../../pageKit/AppContext';
import type { CookieClient } from '../../core/api';
import { button, click, mount, queryButton, unmountAll, until } from '../../ui/testing';
import { ActivityPanel } from './ActivityPanel';

afterEach(unmountAll);

/** A log of `total` entries, listed 200 at a time as the service does. */
function fakeLog(total: number) {
  const calls: string[] = [];
  const entries = Array.from({ length: total }, (_, index) => ({
    id: String(total - index),
    at: new Date(Date.UTC(2030, 0, 1) - index * 60_000).toISOString(),
    action: index === 0 ? 'login.failed' : 'login',
  }));
  const http = {
    get: async (path: string) => {
      calls.push(path);
      const before = Number(new URL(path, 'http://x').searchParams.get('before') ?? Infinity);
      return entries.filter((entry) => Number(entry.id) < before).slice(0, 200);
    },
  } as unknown as CookieClient;
  return { http, calls };
}

const show = (http: CookieClient) =>
  mount(
    <AppContext.Provider value={idleAppContext(http)}>
      <ActivityPanel />
    </AppContext.Provider>,
  );

describe('ActivityPanel', () => {
  it('offers "Older" after a full page and appends the page before the last entry', async () => {
    const { http, calls } = fakeLog(250);
    const root = await show(http);
    await until(() => root.querySelectorAll('tbody tr').length === 200);
    const rows = root.querySelectorAll('tbody tr');
    expect(rows[0]!.textContent).toContain('Failed sign-in attempt');
    expect(rows[0]!.getAttribute('data-alarming')).toBe('true');
    expect(rows[1]!.getAttribute('data-alarming')).toBe('false');
    // Marked by a sign as well as by colour.
    expect(rows[0]!.querySelector('svg.icon')).not.toBeNull();
    expect(rows[1]!.querySelector('svg.icon')).toBeNull();
    await click(button(root, 'Older'));
    await until(() => root.querySelectorAll('tbody tr').length === 250);
    expect(calls).toEqual(['/api/audit', '/api/audit?before=51']);
    expect(queryButton(root, 'Older')).toBeUndefined();
  });

  it.each([
    [199, false],
    [200, true],
  ])('a first page of %i entries offers "Older": %s', async (total, offered) => {
    const root = await show(fakeLog(total).http);
    await until(() => root.querySelectorAll('tbody tr').length === total);
    expect(queryButton(root, 'Older') !== undefined).toBe(offered);
  });
});
