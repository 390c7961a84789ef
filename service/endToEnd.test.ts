import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  createApiClient,
  createHttp,
  createTokenAuth,
  type CookieClient,
  type TokenSet,
} from '../web/core/api';
import {
  accountSigningKey,
  createAccountKeys,
  deriveLoginKeys,
  devicePublicKeys,
  encryptDeviceName,
  newDeviceKeys,
  signDeviceCertificate,
  unlockAccount,
  type AccountRecord,
  type Bytes,
  type KdfRecord,
} from '../web/core/crypto';
import { fastKdf, weak } from '../web/core/crypto/testing';
import { errorMessage } from '../web/core/errors';
import { failureOf } from './testing/accounts';
import {
  authenticatorCode,
  cookieJarFetch,
  startTestService,
  type TestService,
} from './testing/testService';

interface AccountInfo {
  id: string;
  email: string;
  record: AccountRecord;
}

let service: TestService;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

const newApp = (): CookieClient => createHttp({ base: service.url, fetch: cookieJarFetch().fetch });

/** What the sign-up wizard does: keys made here, only the auth key and the wrapped record sent. */
async function signUp(app: CookieClient, email: string, password: string) {
  const { record, authKey, session } = await createAccountKeys(password, fastKdf, weak);
  const { totpSecret } = await app.post<{ totpSecret: string }>('/api/signup', {
    email,
    authKey,
    record,
  });
  const info = await app.post<AccountInfo>('/api/signup/totp', {
    code: authenticatorCode(totpSecret, service.now()),
  });
  expect(info.record).toEqual(record);
  service.advance(30_000);
  return { info, vmk: session.vmk, totpSecret };
}

/** What the sign-in page does: prelogin, the derived auth key, then the code. */
async function signIn(
  app: CookieClient,
  email: string,
  password: string,
  totpSecret: string,
): Promise<AccountInfo> {
  const { kdf } = await app.post<{ kdf: KdfRecord }>('/api/prelogin', { email });
  const { authKey, kek } = await deriveLoginKeys(password, kdf, weak);
  const step = await app.post<{ needTotpSetup: boolean }>('/api/login', { email, authKey });
  expect(step.needTotpSetup).toBe(false);
  const info = await app.post<AccountInfo>('/api/login/totp', {
    code: authenticatorCode(totpSecret, service.now()),
  });
  await unlockAccount(kek, info.record);
  return info;
}

describe('end to end', () => {
  const password = 'correct horse battery staple';
  let annApp: CookieClient;
  let ann: { info: AccountInfo; vmk: Bytes; totpSecret: string };

  it('signs up, signs out and signs in again with the code', async () => {
    annApp = newApp();
    ann = await signUp(annApp, 'ann@example.com', password);
    await expect(annApp.get('/api/me')).resolves.toEqual(ann.info);

    await annApp.post('/api/logout');
    const signedOut = await failureOf(annApp.get('/api/me'));
    let expired = false;
    expect(errorMessage(signedOut, { expired: () => (expired = true) })).toBe(
      'You were signed out after a period of inactivity. Please sign in again.',
    );
    expect(expired).toBe(true);

    await expect(signIn(annApp, 'ann@example.com', password, ann.totpSecret)).resolves.toEqual(
      ann.info,
    );
    await expect(annApp.get('/api/me')).resolves.toEqual(ann.info);
  });

  it('refuses a wrong password with its sentence', async () => {
    const { kdf } = await annApp.post<{ kdf: KdfRecord }>('/api/prelogin', {
      email: 'ann@example.com',
    });
    const { authKey } = await deriveLoginKeys('not the password', kdf, weak);
    const refused = await failureOf(
      newApp().post('/api/login', { email: 'ann@example.com', authKey }),
    );
    expect(errorMessage(refused)).toBe('That email and password do not match an account.');
  });

  it('renews a device token with a signature made by the device key', async () => {
    const device = await newDeviceKeys();
    const keys = await devicePublicKeys(device);
    const accountPair = await accountSigningKey(ann.vmk);
    const deviceId = 'desktop-1';
    const certificate = await signDeviceCertificate(accountPair, deviceId, keys);
    const encryptedName = await encryptDeviceName(ann.vmk, deviceId, 'Work laptop');
    await annApp.post('/api/devices', {
      id: deviceId,
      platform: 'linux',
      encryptedName,
      ...keys,
      certificate,
    });
    const issued = await annApp.post<TokenSet>(`/api/devices/${deviceId}/tokens`);

    const stored: TokenSet[] = [];
    const auth = createTokenAuth({
      base: service.url,
      deviceId,
      device,
      tokens: issued,
      onTokens: (tokens) => void stored.push(tokens),
    });
    const core = createApiClient({ base: service.url, auth });
    await expect(core.get('/api/me')).resolves.toEqual(ann.info);

    service.advance(16 * 60_000);
    await expect(
      Promise.all([core.get('/api/me'), core.get('/api/me'), core.get('/api/me')]),
    ).resolves.toEqual([ann.info, ann.info, ann.info]);
    expect(stored).toHaveLength(1);
    expect(auth.tokens?.accessToken).not.toBe(issued.accessToken);

    // A copy of the old token set cannot renew any more: its refresh token was replaced.
    const stale = createApiClient({
      base: service.url,
      auth: createTokenAuth({ base: service.url, deviceId, device, tokens: issued }),
    });
    expect(await failureOf(stale.get('/api/me'))).toMatchObject({
      status: 401,
      code: 'signed_out',
    });
  });

  it("keeps a second account away from the first one's records", async () => {
    const boApp = newApp();
    const bo = await signUp(boApp, 'bo@example.com', 'another long password');
    await expect(boApp.get('/api/me')).resolves.toEqual(bo.info);
    expect(bo.info.id).not.toBe(ann.info.id);

    expect(await failureOf(boApp.post('/api/devices/desktop-1/tokens'))).toMatchObject({
      status: 404,
      code: 'not_found',
    });
    const device = await devicePublicKeys(await newDeviceKeys());
    const certificate = Buffer.alloc(64).toString('base64url');
    const takeOver = boApp.post('/api/devices', {
      id: 'desktop-1',
      platform: 'linux',
      encryptedName: 'x',
      ...device,
      certificate,
    });
    expect(await failureOf(takeOver)).toMatchObject({ status: 409, code: 'device_exists' });

    // Bo's own device cannot renew with Ann's device id.
    await boApp.post('/api/devices', {
      id: 'bo-1',
      platform: 'linux',
      encryptedName: 'x',
      ...device,
      certificate,
    });
    const boTokens = await boApp.post<TokenSet>('/api/devices/bo-1/tokens');
    const auth = createTokenAuth({
      base: service.url,
      deviceId: 'desktop-1',
      device: await newDeviceKeys(),
      tokens: boTokens,
    });
    expect(await auth.refresh()).toBe(false);
    await expect(annApp.get('/api/me')).resolves.toEqual(ann.info);
  });
});
