import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  ApiError,
  createApiClient,
  createHttp,
  createTokenAuth,
  type ServiceClient,
  type TokenSet,
} from '../web/core/api';
import { memoryStore } from '../web/core/cache';
import {
  accountSigningKey,
  createAccountKeys,
  devicePublicKeys,
  encryptDeviceName,
  newDeviceKeys,
  signDeviceCertificate,
  type AccountSession,
} from '../web/core/crypto';
import { fastKdf, weak } from '../web/core/crypto/testing';
import { normaliseItem } from '../web/core/items';
import { createVaultClient, type VaultClient } from '../web/core/vault';
import {
  authenticatorCode,
  cookieJarFetch,
  startTestService,
  type TestService,
} from './testing/testService';

let service: TestService;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

/** A service client that can be cut off: while offline every request fails as if no answer came. */
function switchable(http: ServiceClient) {
  let online = true;
  const guard =
    <A extends unknown[], R>(call: (...args: A) => Promise<R>) =>
    (...args: A): Promise<R> =>
      online ? call(...args) : Promise.reject(new ApiError(0, 'offline'));
  return {
    http: {
      get: guard(http.get),
      post: guard(http.post),
      put: guard(http.put),
      putBytes: guard(http.putBytes),
      del: guard(http.del),
    } as ServiceClient,
    setOnline(value: boolean) {
      online = value;
    },
  };
}

/** Signs up; the App keeps the cookie session, the desktop device gets its own tokens. */
async function twoDevicesOfOneAccount(email: string) {
  const app = createHttp({ base: service.url, fetch: cookieJarFetch().fetch });
  const { record, authKey, session } = await createAccountKeys(
    'a long enough password',
    fastKdf,
    weak,
  );
  const { totpSecret } = await app.post<{ totpSecret: string }>('/api/signup', {
    email,
    authKey,
    record,
  });
  await app.post('/api/signup/totp', { code: authenticatorCode(totpSecret, service.now()) });
  service.advance(30_000);

  const device = await newDeviceKeys();
  const keys = await devicePublicKeys(device);
  const deviceId = `desktop-${email.split('@')[0]}`;
  const certificate = await signDeviceCertificate(
    await accountSigningKey(session.vmk),
    deviceId,
    keys,
  );
  const encryptedName = await encryptDeviceName(session.vmk, deviceId, 'Laptop');
  await app.post('/api/devices', {
    id: deviceId,
    platform: 'linux',
    encryptedName,
    ...keys,
    certificate,
  });
  const tokens = await app.post<TokenSet>(`/api/devices/${deviceId}/tokens`);
  const desktop = createApiClient({
    base: service.url,
    auth: createTokenAuth({ base: service.url, deviceId, device, tokens }),
  });
  return { session, app, desktop };
}

const vaultClient = (http: ServiceClient, { vmk, keyPair }: AccountSession): Promise<VaultClient> =>
  createVaultClient({ http, store: memoryStore(), vmk, keyPair, now: () => service.now() });

const login = (title: string, username: string, password = 'pw') => ({
  v: 2,
  type: 'login',
  title,
  fields: { username, password },
});

/** What a client shows: every item with its version and value, by id. */
const shown = (client: VaultClient) =>
  client
    .items()
    .map(({ id, folderId, version, value, pending }) => ({ id, folderId, version, value, pending }))
    .sort((a, b) => a.id.localeCompare(b.id));

describe('two clients of one account', () => {
  it('keep every edit made while one was offline and end with the same view', async () => {
    const { session, app, desktop } = await twoDevicesOfOneAccount('ann@example.com');
    const web = await vaultClient(app, session);
    const cut = switchable(desktop);
    const laptop = await vaultClient(cut.http, session);

    const folderId = await web.ensureBaseList('Passwords');
    const bank = await web.save({ folderId, value: login('Bank', 'ann') });
    const mail = await web.save({ folderId, value: login('Mail', 'ann') });
    await web.sync();
    await laptop.sync();
    expect(shown(laptop)).toEqual(shown(web));
    expect(laptop.items()).toHaveLength(2);

    // The laptop goes offline and edits both items and adds one; meanwhile the web client edits the bank item.
    cut.setOnline(false);
    await laptop.save({ id: bank, value: login('Bank', 'ann', 'laptop password') });
    await laptop.save({ id: mail, value: login('Mail', 'ann.b') });
    const note = await laptop.save({
      folderId,
      value: { v: 2, type: 'note', title: 'Offline note', fields: { notes: 'written on a train' } },
    });
    await expect(laptop.sync()).resolves.toMatchObject({ online: false, sent: 0 });
    expect(laptop.pendingCount).toBe(3);
    await web.save({ id: bank, value: login('Bank', 'ann', 'web password') });
    await web.sync();

    cut.setOnline(true);
    const laptopRun = await laptop.sync();
    expect(laptopRun).toMatchObject({ online: true, sent: 3, failed: [] });
    expect(laptopRun.conflicts).toEqual([{ itemId: bank, copyId: expect.any(String) }]);
    await web.sync();

    expect(shown(laptop)).toEqual(shown(web));
    expect(laptop.pendingCount + web.pendingCount).toBe(0);
    const values = Object.fromEntries(web.items().map((item) => [item.value.title, item.value]));
    expect(values.Bank).toMatchObject({ fields: { password: 'web password' } });
    const day = new Date(service.now());
    const copyTitle = `Bank (conflict ${day.getUTCDate()} ${day.toLocaleString('en', { month: 'short', timeZone: 'UTC' })})`;
    expect(values[copyTitle]).toMatchObject({ fields: { password: 'laptop password' } });
    expect(values.Mail).toMatchObject({ fields: { username: 'ann.b' } });
    expect(web.item(note)?.value).toEqual(normaliseItem(laptop.item(note)!.value));
  });

  it('turn edits of one item on both sides while both were offline into one kept item and one copy', async () => {
    const { session, app, desktop } = await twoDevicesOfOneAccount('bo@example.com');
    const [webCut, laptopCut] = [switchable(app), switchable(desktop)];
    const web = await vaultClient(webCut.http, session);
    const laptop = await vaultClient(laptopCut.http, session);
    const folderId = await web.ensureBaseList('Passwords');
    const shop = await web.save({ folderId, value: login('Shop', 'bo') });
    await web.sync();
    await laptop.sync();

    webCut.setOnline(false);
    laptopCut.setOnline(false);
    await web.save({ id: shop, value: login('Shop', 'bo', 'from the web') });
    await laptop.save({ id: shop, value: login('Shop', 'bo', 'from the laptop') });
    await laptop.save({ id: shop, value: login('Shop', 'bo', 'from the laptop, again') });
    webCut.setOnline(true);
    laptopCut.setOnline(true);
    await Promise.all([web.sync(), laptop.sync()]);
    await Promise.all([web.sync(), laptop.sync()]);

    expect(shown(laptop)).toEqual(shown(web));
    const passwords = web
      .items()
      .map((item) => item.value.fields.password)
      .sort();
    expect(passwords).toEqual(['from the laptop, again', 'from the web'].sort());
  });
});
