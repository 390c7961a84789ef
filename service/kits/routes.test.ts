import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { CookieClient } from '../../web/core/api';
import { randomKey } from '../../web/core/crypto';
import { createKit } from '../../web/core/kits';
import { failureOf, newClient, signUp } from '../testing/accounts';
import { startTestService, type TestService } from '../testing/testService';

let service: TestService;
let ann: CookieClient;
let bo: CookieClient;
beforeAll(async () => {
  service = await startTestService();
  ann = (await signUp(service, 'ann@example.com')).http;
  bo = (await signUp(service, 'bo@example.com')).http;
});
afterAll(() => service.close());

const fingerprint = (x: number) => Buffer.alloc(32, x).toString('base64url');
const kitId = Buffer.alloc(16, 7).toString('base64url');

function kit(overrides: Record<string, unknown> = {}) {
  return {
    kitId,
    m: 2,
    n: 3,
    delayDays: 7,
    wrappedVmk: 'v1.bm9uY2U.Ym94',
    parts: [1, 2, 3].map((x) => ({ x, fingerprint: fingerprint(x), holderLabel: `Holder ${x}` })),
    ...overrides,
  };
}

const part = (x: number, extra: Record<string, unknown> = {}) => ({
  x,
  fingerprint: fingerprint(x),
  holderLabel: `Holder ${x}`,
  ...extra,
});

describe('emergency kit', () => {
  it('has none until one is registered', async () => {
    expect(await failureOf(ann.get('/api/emergency/kit'))).toMatchObject({ status: 404 });
  });

  it('describes the registered kit without its secrets, holder labels trimmed', async () => {
    await ann.put(
      '/api/emergency/kit',
      kit({ parts: [part(3), part(1, { holderLabel: '  My partner ' }), part(2)] }),
    );
    await expect(ann.get('/api/emergency/kit')).resolves.toEqual({
      m: 2,
      n: 3,
      delayDays: 7,
      createdAt: new Date(service.now()).toISOString(),
      parts: [
        { x: 1, holderLabel: 'My partner' },
        { x: 2, holderLabel: 'Holder 2' },
        { x: 3, holderLabel: 'Holder 3' },
      ],
    });
  });

  it('replaces the kit whole', async () => {
    await ann.put(
      '/api/emergency/kit',
      kit({ m: 2, n: 2, delayDays: 0, parts: [part(1), part(2, { holderLabel: 'Łukasz' })] }),
    );
    await expect(ann.get('/api/emergency/kit')).resolves.toMatchObject({
      m: 2,
      n: 2,
      delayDays: 0,
      parts: [
        { x: 1, holderLabel: 'Holder 1' },
        { x: 2, holderLabel: 'Łukasz' },
      ],
    });
  });

  it("keeps each account's kit its own", async () => {
    expect(await failureOf(bo.get('/api/emergency/kit'))).toMatchObject({ status: 404 });
    await bo.put('/api/emergency/kit', kit({ delayDays: 30 }));
    await expect(bo.get('/api/emergency/kit')).resolves.toMatchObject({ delayDays: 30, n: 3 });
    await expect(ann.get('/api/emergency/kit')).resolves.toMatchObject({ delayDays: 0, n: 2 });
  });

  it('answers only a signed-in caller', async () => {
    const stranger = newClient(service);
    for (const request of [
      stranger.get('/api/emergency/kit'),
      stranger.put('/api/emergency/kit', kit()),
    ]) {
      expect(await failureOf(request)).toMatchObject({ status: 401 });
    }
  });

  const long = 'x'.repeat(81);
  it.each<[string, Record<string, unknown>]>([
    ['m of 1', { m: 1, n: 1, parts: [part(1)] }],
    ['m above n', { m: 3, n: 2, parts: [part(1), part(2)] }],
    ['n of 6', { m: 2, n: 6, parts: [1, 2, 3, 4, 5, 6].map((x) => part(x)) }],
    ['a fractional m', { m: 2.5 }],
    ['m as text', { m: '2' }],
    ['too few parts', { parts: [part(1), part(2)] }],
    ['too many parts', { parts: [part(1), part(2), part(3), part(3)] }],
    ['a part index twice', { parts: [part(1), part(2), part(2)] }],
    ['a part index 0', { parts: [part(0), part(1), part(2)] }],
    ['a part index above n', { parts: [part(1), part(2), part(4)] }],
    ['parts not a list', { parts: 'three' }],
    ['a part not an object', { parts: [part(1), part(2), 3] }],
    ['a short fingerprint', { parts: [part(1, { fingerprint: 'abc' }), part(2), part(3)] }],
    [
      'a padded fingerprint',
      { parts: [part(1, { fingerprint: `${fingerprint(1)}=` }), part(2), part(3)] },
    ],
    ['a blank holder', { parts: [part(1, { holderLabel: '   ' }), part(2), part(3)] }],
    ['a missing holder', { parts: [part(1, { holderLabel: undefined }), part(2), part(3)] }],
    ['an 81-character holder', { parts: [part(1, { holderLabel: long }), part(2), part(3)] }],
    ['a waiting period of 5 days', { delayDays: 5 }],
    ['no waiting period given', { delayDays: undefined }],
    ['a wrapped key of another form', { wrappedVmk: 'v2.bm9uY2U.Ym94' }],
    ['a huge wrapped key', { wrappedVmk: `v1.${'a'.repeat(600)}.Ym94` }],
    ['a kit identifier of the wrong length', { kitId: 'AAAA' }],
  ])('refuses %s and keeps the kit', async (_, overrides) => {
    const before = await ann.get('/api/emergency/kit');
    expect(await failureOf(ann.put('/api/emergency/kit', kit(overrides)))).toMatchObject({
      status: 400,
    });
    await expect(ann.get('/api/emergency/kit')).resolves.toEqual(before);
  });

  it('accepts a label of 80 characters and every waiting period', async () => {
    for (const delayDays of [0, 3, 7, 14, 30]) {
      await ann.put(
        '/api/emergency/kit',
        kit({ delayDays, parts: [part(1, { holderLabel: long.slice(1) }), part(2), part(3)] }),
      );
    }
    await expect(ann.get('/api/emergency/kit')).resolves.toMatchObject({ delayDays: 30 });
  });

  it('accepts the form the kit codec makes', async () => {
    const made = await createKit(await randomKey(), { m: 3, n: 5 });
    await bo.put('/api/emergency/kit', {
      kitId: made.kitId,
      m: made.m,
      n: made.n,
      delayDays: 14,
      wrappedVmk: made.wrappedVmk,
      parts: made.parts.map(({ x, fingerprint }) => ({ x, fingerprint, holderLabel: `P${x}` })),
    });
    await expect(bo.get('/api/emergency/kit')).resolves.toMatchObject({
      m: 3,
      n: 5,
      delayDays: 14,
    });
  });
});
