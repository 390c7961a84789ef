import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { signUp } from '../../service/testing/accounts';
import { startTestService, type TestService } from '../../service/testing/testService';
import type { Session } from '../core/account';
import type { CookieClient } from '../core/api';
import { randomKey } from '../core/crypto';
import { combineParts } from '../core/kits';
import { getKit, HOLDER_NAME_NEEDED, issueKit } from './issue';

let service: TestService;
let http: CookieClient;
let sent: unknown[];
let session: Pick<Session, 'me' | 'vmk'>;
beforeAll(async () => {
  service = await startTestService();
  const real = (await signUp(service, 'ann@example.com')).http;
  sent = [];
  http = {
    ...real,
    put: (path: string, body: unknown) => (sent.push(body), real.put(path, body)),
  } as CookieClient;
  session = { me: { email: 'ann@example.com' } as Session['me'], vmk: await randomKey() };
});
afterAll(() => service.close());

describe('issuing a kit', () => {
  it('has no kit to describe at first', async () => {
    expect(await getKit(http)).toBeUndefined();
  });

  it.each([
    ['a blank name', ['Ann', '   ', 'Bo']],
    ['too few names', ['Ann', 'Bo']],
  ])('refuses %s and sends nothing', async (_, holders) => {
    await expect(issueKit(http, session, { m: 2, n: 3, delayDays: 7, holders })).rejects.toThrow(
      HOLDER_NAME_NEEDED,
    );
    expect(sent).toEqual([]);
  });

  it('registers fingerprints and trimmed names only, and returns the parts for printing', async () => {
    const kit = await issueKit(http, session, {
      m: 2,
      n: 3,
      delayDays: 7,
      holders: [' My partner ', 'My attorney', 'Safe'],
    });
    expect(kit).toMatchObject({ m: 2, n: 3, delayDays: 7, owner: 'ann@example.com' });
    expect(kit.parts.map(({ x, holder }) => [x, holder])).toEqual([
      [1, 'My partner'],
      [2, 'My attorney'],
      [3, 'Safe'],
    ]);
    const body = JSON.stringify(sent);
    for (const part of kit.parts) {
      expect(body).not.toContain(part.code);
      expect(body).not.toContain(part.words.slice(0, 3).join(' '));
    }
    expect(body).not.toContain(Buffer.from(session.vmk).toString('base64url'));
    const wrappedVmk = (sent[0] as { wrappedVmk: string }).wrappedVmk;
    expect(await combineParts([kit.parts[2]!.code, kit.parts[0]!.code], wrappedVmk)).toEqual(
      session.vmk,
    );
    await expect(getKit(http)).resolves.toMatchObject({
      m: 2,
      n: 3,
      delayDays: 7,
      parts: [
        { x: 1, holderLabel: 'My partner' },
        { x: 2, holderLabel: 'My attorney' },
        { x: 3, holderLabel: 'Safe' },
      ],
    });
  });
});
