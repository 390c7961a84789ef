import Database from 'better-sqlite3';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  createApiClient,
  createHttp,
  createTokenAuth,
  type CookieClient,
  type TokenSet,
} from '../../web/core/api';
import {
  devicePublicKeys,
  newDeviceKeys,
  signTokenNonce,
  type DeviceKeys,
} from '../../web/core/crypto';
import { failureOf, signUp } from '../testing/accounts';
import { startTestService, type TestService } from '../testing/testService';

const certificate = Buffer.alloc(64, 7).toString('base64url');

let folder: string;
let service: TestService;
beforeEach(async () => {
  folder = mkdtempSync(join(tmpdir(), 'tessalock-service-'));
  service = await startTestService(join(folder, 'service.sqlite'));
});
afterEach(async () => {
  await service.close();
  rmSync(folder, { recursive: true });
});

async function register(
  http: CookieClient,
  id: string,
): Promise<{ keys: DeviceKeys; tokens: TokenSet }> {
  const keys = await newDeviceKeys();
  await http.post('/api/devices', {
    id,
    platform: 'linux',
    encryptedName: 'v1.name',
    ...(await devicePublicKeys(keys)),
    certificate,
  });
  return { keys, tokens: await http.post<TokenSet>(`/api/devices/${id}/tokens`) };
}

const anonymous = () => createHttp({ base: service.url });

/** One renewal by hand: a nonce, then the refresh with the given parts. */
async function renew(
  deviceId: string,
  keys: DeviceKeys,
  refreshToken: string,
  change: Record<string, string> = {},
) {
  const { nonce } = await anonymous().post<{ nonce: string }>('/api/token/nonce', { deviceId });
  const signature = await signTokenNonce(keys, deviceId, nonce);
  return anonymous().post<TokenSet>('/api/token/refresh', {
    deviceId,
    refreshToken,
    nonce,
    signature,
    ...change,
  });
}

describe('device tokens', () => {
  it('keeps its data in the database file, with the service key beside it for the owner only', () => {
    expect(statSync(join(folder, 'service.sqlite')).isFile()).toBe(true);
    expect(statSync(join(folder, 'service.sqlite.key')).mode & 0o777).toBe(0o600);
  });

  it('renews with a signed nonce and retires the old refresh token', async () => {
    const { http } = await signUp(service, 'ann@example.com');
    const { keys, tokens } = await register(http, 'dev-1');
    const renewed = await renew('dev-1', keys, tokens.refreshToken);
    expect(renewed).toEqual({
      accessToken: expect.any(String),
      refreshToken: expect.any(String),
      accessExpiresAt: service.now() + 15 * 60_000,
    });
    expect(await failureOf(renew('dev-1', keys, tokens.refreshToken))).toMatchObject({
      status: 401,
      code: 'not_signed_in',
    });
    await expect(renew('dev-1', keys, renewed.refreshToken)).resolves.toMatchObject({
      accessToken: expect.any(String),
    });
  });

  it("refuses a wrong signature, a used nonce, a late nonce and another device's refresh token", async () => {
    const { http } = await signUp(service, 'ann@example.com');
    const one = await register(http, 'dev-1');
    const two = await register(http, 'dev-2');
    const refused = { status: 401, code: 'not_signed_in' };

    const otherKey = await newDeviceKeys();
    expect(await failureOf(renew('dev-1', otherKey, one.tokens.refreshToken))).toMatchObject(
      refused,
    );
    expect(await failureOf(renew('dev-1', one.keys, two.tokens.refreshToken))).toMatchObject(
      refused,
    );

    const { nonce } = await anonymous().post<{ nonce: string }>('/api/token/nonce', {
      deviceId: 'dev-1',
    });
    const signature = await signTokenNonce(one.keys, 'dev-1', nonce);
    const body = { deviceId: 'dev-1', refreshToken: one.tokens.refreshToken, nonce, signature };
    // The nonce is used up by the refused attempt with another device's refresh token.
    expect(
      await failureOf(
        anonymous().post('/api/token/refresh', { ...body, refreshToken: two.tokens.refreshToken }),
      ),
    ).toMatchObject(refused);
    expect(await failureOf(anonymous().post('/api/token/refresh', body))).toMatchObject(refused);

    const late = await anonymous().post<{ nonce: string }>('/api/token/nonce', {
      deviceId: 'dev-1',
    });
    service.advance(2 * 60_000);
    const lateSignature = await signTokenNonce(one.keys, 'dev-1', late.nonce);
    expect(
      await failureOf(
        anonymous().post('/api/token/refresh', {
          ...body,
          nonce: late.nonce,
          signature: lateSignature,
        }),
      ),
    ).toMatchObject(refused);

    expect(
      await failureOf(anonymous().post('/api/token/nonce', { deviceId: 'nobody' })),
    ).toMatchObject(refused);
  });

  it('lets the access token speak for its account until it runs out', async () => {
    const { http } = await signUp(service, 'ann@example.com');
    const { tokens } = await register(http, 'dev-1');
    const bearer = createApiClient({
      base: service.url,
      auth: {
        headers: () => ({ authorization: `Bearer ${tokens.accessToken}` }),
        refresh: async () => false,
      },
    });
    await expect(bearer.get('/api/me')).resolves.toMatchObject({ email: 'ann@example.com' });
    service.advance(15 * 60_000);
    expect(await failureOf(bearer.get('/api/me'))).toMatchObject({
      status: 401,
      code: 'signed_out',
    });
  });

  it('refuses everything for a revoked device with device_revoked', async () => {
    const { http } = await signUp(service, 'ann@example.com');
    const { keys, tokens } = await register(http, 'dev-1');
    const db = new Database(join(folder, 'service.sqlite'));
    db.prepare('UPDATE devices SET revoked_at = ? WHERE id = ?').run(service.now(), 'dev-1');
    db.close();
    const revoked = { status: 401, code: 'device_revoked' };
    const auth = createTokenAuth({ base: service.url, deviceId: 'dev-1', device: keys, tokens });
    expect(
      await failureOf(createApiClient({ base: service.url, auth }).get('/api/me')),
    ).toMatchObject(revoked);
    expect(await failureOf(http.post('/api/devices/dev-1/tokens'))).toMatchObject(revoked);
    expect(await failureOf(renew('dev-1', keys, tokens.refreshToken))).toMatchObject(revoked);
  });
});

describe('device registration', () => {
  it.each([
    ['a box key of the wrong length', { boxPublicKey: Buffer.alloc(31).toString('base64url') }],
    ['a signing key that is not base64url', { signPublicKey: '+'.repeat(43) }],
    ['a short certificate', { certificate: Buffer.alloc(32).toString('base64url') }],
    ['an id with a slash', { id: 'a/b' }],
    ['no name', { encryptedName: '' }],
  ])('refuses %s', async (_, change) => {
    const { http } = await signUp(service, 'ann@example.com');
    const keys = await devicePublicKeys(await newDeviceKeys());
    const body = {
      id: 'dev-1',
      platform: 'linux',
      encryptedName: 'v1.name',
      ...keys,
      certificate,
      ...change,
    };
    expect(await failureOf(http.post('/api/devices', body))).toMatchObject({
      status: 400,
      code: 'bad_request',
    });
  });

  it('needs a signed-in session, and a cookie session to issue tokens', async () => {
    const keys = await devicePublicKeys(await newDeviceKeys());
    const body = { id: 'dev-1', platform: 'linux', encryptedName: 'v1.name', ...keys, certificate };
    expect(await failureOf(anonymous().post('/api/devices', body))).toMatchObject({
      status: 401,
      code: 'not_signed_in',
    });

    const { http } = await signUp(service, 'ann@example.com');
    const { tokens } = await register(http, 'dev-1');
    const bearer = createApiClient({
      base: service.url,
      auth: {
        headers: () => ({ authorization: `Bearer ${tokens.accessToken}` }),
        refresh: async () => false,
      },
    });
    await expect(bearer.post('/api/devices', { ...body, id: 'dev-2' })).resolves.toMatchObject({
      id: 'dev-2',
      platform: 'linux',
    });
    expect(await failureOf(bearer.post('/api/devices/dev-2/tokens'))).toMatchObject({
      status: 401,
      code: 'signed_out',
    });
  });
});
