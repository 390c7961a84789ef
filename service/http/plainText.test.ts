import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { CookieClient } from '../../web/core/api';
import { failureOf, newAuthKey, newClient, sampleRecord, signUp } from '../testing/accounts';
import { joinOrganisation } from '../testing/tenants';
import { startTestService, type TestService } from '../testing/testService';

let service: TestService;
let admin: CookieClient;
beforeAll(async () => {
  service = await startTestService();
  const ann = await signUp(service, 'ann@example.com');
  joinOrganisation(service, ann, ann, 'admin');
  admin = ann.http;
});
afterAll(() => service.close());

/** Characters that would make a name or an address read as something else. */
const misleading: [string, string][] = [
  ['NUL', '\u0000'],
  ['a bell', '\u0007'],
  ['a line feed', '\n'],
  ['DEL', '\u007f'],
  ['a right-to-left override', '\u202e'],
  ['a left-to-right embedding', '\u202a'],
  ['a first-strong isolate', '\u2068'],
  ['a pop directional isolate', '\u2069'],
];

/** Every place the service keeps a name or an e-mail in the clear. */
const places: [string, (http: CookieClient, text: string) => Promise<unknown>][] = [
  [
    'a sign-up e-mail',
    (_, text) =>
      newClient(service).post('/api/signup', {
        email: `new${text}one@example.com`,
        authKey: newAuthKey(),
        record: sampleRecord,
      }),
  ],
  [
    'an invitation e-mail',
    (http, text) => http.post('/api/invites', { email: `bo${text}@x.org`, role: 'member' }),
  ],
  ['a group name', (http, text) => http.post('/api/groups', { name: `Ops${text}team` })],
  [
    'a reminder e-mail',
    (http, text) =>
      http.put('/api/items/item-1/reminder', {
        email: `me${text}@x.org`,
        expiresOn: '2031-01-01',
        leadDays: 7,
      }),
  ],
  [
    'an emergency kit holder',
    (http, text) =>
      http.put('/api/emergency/kit', {
        kitId: Buffer.alloc(16, 1).toString('base64url'),
        m: 2,
        n: 2,
        delayDays: 3,
        wrappedVmk: 'v1.a2l0.Ym94',
        parts: [1, 2].map((x) => ({
          x,
          fingerprint: Buffer.alloc(32, x).toString('base64url'),
          holderLabel: `Holder ${x}${text}`,
        })),
      }),
  ],
  [
    'a phone sign-in request’s device name',
    (_, text) =>
      newClient(service).post('/api/login/phone-free', {
        email: 'ann@example.com',
        requestPublicKey: Buffer.alloc(32, 2).toString('base64url'),
        platform: 'linux',
        name: `Laptop${text}`,
      }),
  ],
];

describe('names and e-mails kept in the clear', () => {
  const cases = places.flatMap(([where, send]) =>
    misleading.map(([what, character]) => [where, what, send, character] as const),
  );

  it.each(cases)('refuse %s holding %s', async (_, __, send, character) => {
    expect(await failureOf(send(admin, character))).toMatchObject({
      status: 400,
      code: 'bad_request',
    });
  });

  it.each(places)('take %s without them', async (_, send) => {
    expect(await failureOf(send(admin, ''))).not.toMatchObject({ code: 'bad_request' });
  });

  it('keep letters of every script, accents and emoji', async () => {
    await expect(admin.post('/api/groups', { name: 'Équipe — שלום 😀' })).resolves.toMatchObject({
      id: expect.any(String),
    });
  });
});
