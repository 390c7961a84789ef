// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { AppContext, idleAppContext } from '../app/AppContext';
import type { Session } from '../core/account';
import { ApiError, type CookieClient } from '../core/api';
import { button, click, mount, pageText, unmountAll, until } from '../ui/testing';
import { EmergencyKitPanel } from './EmergencyKitPanel';

afterEach(unmountAll);

function panel(kit: unknown) {
  const http = {
    get: async () => {
      if (!kit) throw new ApiError(404, 'not_found', {});
      return kit;
    },
  } as unknown as CookieClient;
  const session = { me: { email: 'ann@example.com' }, vmk: new Uint8Array(32) } as Session;
  return mount(
    <AppContext.Provider value={{ ...idleAppContext(http), session }}>
      <EmergencyKitPanel />
    </AppContext.Provider>,
  );
}

describe('EmergencyKitPanel', () => {
  it('offers to set up a kit when there is none', async () => {
    const root = await panel(undefined);
    await until(() => pageText(root).includes('Set up an emergency kit'));
    expect(pageText(root)).toContain(
      'You have no emergency kit. Without one, nobody can open your vault if something happens to you.',
    );
    await click(button(root, 'Set up an emergency kit'));
    expect(pageText(root)).toContain("If you can't open your vault, who can?");
    expect(pageText(root)).not.toContain('Issuing a new kit makes every part');
  });

  it.each([
    [7, 'Your kit: any 2 of 3 parts, then a 7-day waiting period. Issued 05 Mar 2024.'],
    [0, 'Your kit: any 2 of 3 parts, no waiting period. Issued 05 Mar 2024.'],
  ])(
    'describes a kit with a waiting period of %i days and re-issues it',
    async (delayDays, line) => {
      const root = await panel({
        m: 2,
        n: 3,
        delayDays,
        createdAt: '2024-03-05T12:00:00.000Z',
        parts: [
          { x: 1, holderLabel: 'My partner' },
          { x: 2, holderLabel: 'My attorney' },
          { x: 3, holderLabel: 'Bank' },
        ],
      });
      await until(() => pageText(root).includes('Issue a new kit'));
      expect(pageText(root)).toContain(line);
      expect([...root.querySelectorAll('li')].map((item) => item.textContent)).toEqual([
        'Part 1: My partner',
        'Part 2: My attorney',
        'Part 3: Bank',
      ]);
      await click(button(root, 'Issue a new kit'));
      expect(pageText(root)).toContain(
        'Issuing a new kit makes every part of your old kit useless',
      );
    },
  );
});
