import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { accountWithKeys, addDevice } from '../testing/devices';
import { failureOf } from '../testing/accounts';
import { startTestService, type TestService } from '../testing/testService';

let service: TestService;
let emails = 0;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

async function twoDevices() {
  const account = await accountWithKeys(service, `push${++emails}@example.com`);
  const laptop = await addDevice(service, account, 'Laptop');
  const phone = await addDevice(service, account, 'Phone', 'android');
  return { account, laptop, phone };
}

describe('PUT /api/devices/:id/push', () => {
  it('registers the push channel of the caller’s own device, and replaces it', async () => {
    const { phone } = await twoDevices();
    const path = `/api/devices/${phone.self.deviceId}/push`;
    await expect(phone.http.put(path, { kind: 'fcm', token: 'first' })).resolves.toEqual({});
    await expect(phone.http.put(path, { kind: 'apns', token: 'second' })).resolves.toEqual({});
  });

  it.each([
    ['another device of the account', 'laptop', { kind: 'fcm', token: 't' }, 403, 'forbidden'],
    ['an unknown kind', 'self', { kind: 'sms', token: 't' }, 400, 'bad_request'],
    ['an empty token', 'self', { kind: 'fcm', token: '' }, 400, 'bad_request'],
    ['a token that is not text', 'self', { kind: 'apns', token: 7 }, 400, 'bad_request'],
    ['a token too long', 'self', { kind: 'fcm', token: 'x'.repeat(4097) }, 400, 'bad_request'],
  ])('refuses %s', async (_, target, body, status, code) => {
    const { laptop, phone } = await twoDevices();
    const id = target === 'self' ? phone.self.deviceId : laptop.self.deviceId;
    await expect(failureOf(phone.http.put(`/api/devices/${id}/push`, body))).resolves.toMatchObject(
      {
        status,
        code,
      },
    );
  });

  it('is not for the cookie session', async () => {
    const { account, phone } = await twoDevices();
    await expect(
      failureOf(
        account.app.put(`/api/devices/${phone.self.deviceId}/push`, { kind: 'fcm', token: 't' }),
      ),
    ).resolves.toMatchObject({ status: 403, code: 'forbidden' });
  });
});

describe('PUT /api/devices/:id/can-approve', () => {
  const stored = (id: string) =>
    (
      service.db.prepare('SELECT can_approve FROM devices WHERE id = ?').get(id) as {
        can_approve: number | null;
      }
    ).can_approve;

  it('records what the caller’s own device says, and its change', async () => {
    const { phone } = await twoDevices();
    const path = `/api/devices/${phone.self.deviceId}/can-approve`;
    expect(stored(phone.self.deviceId)).toBeNull();
    await expect(phone.http.put(path, { value: true })).resolves.toEqual({});
    expect(stored(phone.self.deviceId)).toBe(1);
    await expect(phone.http.put(path, { value: false })).resolves.toEqual({});
    expect(stored(phone.self.deviceId)).toBe(0);
  });

  it.each([
    ['another device of the account', 'laptop', { value: true }, 403, 'forbidden'],
    ['an unknown device', 'nobody', { value: true }, 403, 'forbidden'],
    ['no value', 'self', {}, 400, 'bad_request'],
    ['a value as text', 'self', { value: 'true' }, 400, 'bad_request'],
    ['a value as a number', 'self', { value: 1 }, 400, 'bad_request'],
    ['a null value', 'self', { value: null }, 400, 'bad_request'],
    ['another member beside the value', 'self', { value: true, extra: 1 }, 400, 'bad_request'],
  ])('refuses %s', async (_, target, body, status, code) => {
    const { laptop, phone } = await twoDevices();
    const id =
      target === 'self' ? phone.self.deviceId : target === 'laptop' ? laptop.self.deviceId : 'x1';
    await expect(
      failureOf(phone.http.put(`/api/devices/${id}/can-approve`, body)),
    ).resolves.toMatchObject({ status, code });
    expect(stored(laptop.self.deviceId)).toBeNull();
    expect(stored(phone.self.deviceId)).toBeNull();
  });

  it('is not for the cookie session, nor for a revoked device', async () => {
    const { account, phone } = await twoDevices();
    const path = `/api/devices/${phone.self.deviceId}/can-approve`;
    await expect(failureOf(account.app.put(path, { value: true }))).resolves.toMatchObject({
      status: 403,
      code: 'forbidden',
    });
    await account.app.del(`/api/devices/${phone.self.deviceId}`);
    await expect(failureOf(phone.http.put(path, { value: true }))).resolves.toMatchObject({
      status: 401,
    });
    expect(stored(phone.self.deviceId)).toBeNull();
  });
});

describe('POST /api/logout', () => {
  it('with a bearer token removes that device and leaves the cookie session alone', async () => {
    const { account, laptop, phone } = await twoDevices();
    await expect(laptop.http.post('/api/logout')).resolves.toEqual({});
    await expect(failureOf(laptop.http.get('/api/me'))).resolves.toMatchObject({
      status: 401,
      code: 'device_revoked',
    });
    await expect(phone.http.get('/api/me')).resolves.toMatchObject({ id: account.id });
    const devices =
      await account.app.get<{ id: string; revokedAt: number | null }[]>('/api/devices');
    expect(devices.find((device) => device.id === laptop.self.deviceId)?.revokedAt).not.toBeNull();
    expect(devices.find((device) => device.id === phone.self.deviceId)?.revokedAt).toBeNull();
  });

  it('without one ends the cookie session', async () => {
    const { account, phone } = await twoDevices();
    await expect(account.app.post('/api/logout')).resolves.toEqual({});
    await expect(failureOf(account.app.get('/api/me'))).resolves.toMatchObject({ status: 401 });
    await expect(phone.http.get('/api/me')).resolves.toMatchObject({ id: account.id });
  });
});
