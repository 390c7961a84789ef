import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { ServiceClient } from '../../web/core/api';
import { suspendAccount } from '../testing/accounts';
import { accountWithKeys, addDevice, type TestAccount, type TestDevice } from '../testing/devices';
import { startTestService, type TestService } from '../testing/testService';

let service: TestService;
let fay: TestAccount;
let phone: TestDevice;
let other: TestAccount;
beforeAll(async () => {
  service = await startTestService();
  fay = await accountWithKeys(service, 'fay@example.com');
  other = await accountWithKeys(service, 'other@example.com');
  phone = await addDevice(service, fay, 'Fay’s phone');
  await fay.app.put('/api/emergency/nominee', {
    nomineeId: other.id,
    sealedVmk: 'v1.sealed-for-other',
    delayDays: 7,
  });
  suspendAccount(service, fay.id);
});
afterAll(() => service.close());

const ID = '11111111-1111-4111-8111-111111111111';

/** Every kind of route a signed-in account uses, each with a body of the right outline. */
const refused: [string, string, Record<string, unknown>?][] = [
  ['GET', '/api/sync?since=0'],
  ['GET', '/api/vaults'],
  ['POST', '/api/vaults', { id: ID, name: 'v1.x', wrappedKey: 'v1.x' }],
  ['PUT', `/api/vaults/${ID}`, { name: 'v1.x' }],
  ['DELETE', `/api/vaults/${ID}`],
  ['POST', `/api/vaults/${ID}/folders`, {}],
  ['GET', `/api/folders/${ID}/items`],
  ['PUT', `/api/items/${ID}`, {}],
  ['GET', '/api/devices'],
  ['POST', '/api/devices', {}],
  ['DELETE', `/api/devices/${ID}`],
  ['GET', '/api/me/prefs'],
  ['PUT', '/api/me/prefs', { sealedPrefs: 'v1.x' }],
  ['POST', '/api/me/password', {}],
  ['POST', '/api/me/deletion', {}],
  ['PUT', '/api/me/sign-key', {}],
  ['GET', '/api/me/contacts'],
  ['GET', '/api/users/lookup?email=other%40example.com'],
  ['GET', '/api/shared-with-me'],
  ['GET', '/api/inherited'],
  ['GET', '/api/emergency/kit'],
  ['PUT', '/api/emergency/kit', {}],
  ['GET', '/api/emergency/nominee'],
  ['PUT', '/api/emergency/nominee', { email: 'other@example.com' }],
  ['GET', '/api/emergency/nominations'],
  ['POST', `/api/emergency/nominations/${ID}/request`],
  ['GET', '/api/audit'],
  ['POST', '/api/audit/events', {}],
  ['GET', '/api/clip'],
  ['POST', '/api/clip', {}],
  ['POST', '/api/ws/ticket'],
  ['GET', '/api/me/recovery'],
  ['GET', '/api/tenant/members'],
  ['GET', '/api/groups'],
  ['GET', '/api/invites'],
  ['POST', '/api/invites', { email: 'new@example.com' }],
  ['GET', '/api/members'],
  ['GET', '/api/login/phone-requests'],
  ['PUT', '/api/me/phone-signin', { mode: 'off' }],
  ['GET', `/api/items/${ID}/reminder`],
];

const failure = (promise: Promise<unknown>) =>
  promise.then(
    () => ({ status: 200 }),
    (error: { status?: number; code?: string }) => ({ status: error.status, code: error.code }),
  );

const call = (client: ServiceClient, method: string, path: string, body?: object) => {
  switch (method) {
    case 'GET':
      return client.get(path);
    case 'POST':
      return client.post(path, body ?? {});
    case 'PUT':
      return client.put(path, body ?? {});
    default:
      return client.del(path);
  }
};

describe('a suspended account', () => {
  const clients: [string, () => ServiceClient][] = [
    ['its cookie session', () => fay.app],
    ['its device’s token', () => phone.http],
  ];
  const cases = clients.flatMap(([who, client]) =>
    refused.map(([method, path, body]) => [who, method, path, client, body] as const),
  );

  it.each(cases)('with %s is refused %s %s', async (_, method, path, client, body) => {
    await expect(failure(call(client(), method, path, body))).resolves.toEqual({
      status: 403,
      code: 'account_suspended',
    });
  });

  it.each(clients)(
    'with %s still reads its own state and its emergency requests',
    async (_, client) => {
      await expect(client().get('/api/me')).resolves.toMatchObject({ id: fay.id, suspended: true });
      await expect(client().get('/api/emergency/requests')).resolves.toEqual({ requests: [] });
    },
  );

  it('can still stop an emergency request for its vault', async () => {
    await other.app.post(`/api/emergency/nominations/${fay.id}/request`);
    const { requests } = await fay.app.get<{ requests: { id: string }[] }>(
      '/api/emergency/requests',
    );
    expect(requests).toHaveLength(1);
    await fay.app.post(`/api/emergency/requests/${requests[0]!.id}/cancel`);
    await expect(fay.app.get('/api/emergency/requests')).resolves.toEqual({ requests: [] });
  });

  it.each(clients)('with %s can still sign out', async (_, client) => {
    await client().post('/api/logout');
    await expect(failure(client().get('/api/me'))).resolves.toMatchObject({ status: 401 });
  });
});
