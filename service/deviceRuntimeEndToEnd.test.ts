import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import type { DeviceState, InboxEntry } from '../web/app/deviceRuntime';
import type { Session } from '../web/core/account';
import { createApiClient, createTokenAuth, type TokenSet } from '../web/core/api';
import { sendClip } from '../web/core/clips';
import {
  createTenantSigningKey,
  devicePublicKeys,
  encryptDeviceName,
  newDeviceKeys,
  newSignKeyPair,
  signDeviceCertificate,
  signPolicy,
} from '../web/core/crypto';
import { listDevices, removeDevice } from '../web/core/devices';
import { normaliseItem } from '../web/core/items';
import { connectRealtime, type RealtimeSocketConstructor } from '../web/core/realtime';
import { memoryStore } from '../web/core/cache';
import { createVaultClient } from '../web/core/vault';
import { ensureWebDevice, type WebDeviceStore } from '../web/core/webDevice';
import { browserDeps, startDeviceRuntime } from '../web/device/deviceRuntime';
import { loadBusiness } from '../web/organisations/loadBusiness';
import { accountWithKeys, addDevice, type TestAccount } from './testing/devices';
import { startTestService, type TestService } from './testing/testService';

let service: TestService;
const stops: (() => void)[] = [];
beforeEach(async () => {
  service = await startTestService();
});
afterEach(async () => {
  for (const stop of stops.splice(0)) stop();
  await service.close();
});

async function until(done: () => boolean, what: string) {
  for (let waited = 0; !done(); waited += 20) {
    if (waited > 10_000) throw new Error(`gave up waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

function browserStore(): WebDeviceStore {
  const values = new Map<string, unknown>();
  return {
    get: async <T>(key: string) => values.get(key) as T | undefined,
    set: async (key, value) => void values.set(key, value),
    del: async (key) => void values.delete(key),
  };
}

/** A device of the account whose certificate was not made with the account's key. */
async function uncertifiedDevice(account: TestAccount, name: string) {
  const deviceId = `forged-${name}`;
  const device = await newDeviceKeys();
  const keys = await devicePublicKeys(device);
  const certificate = await signDeviceCertificate(await newSignKeyPair(), deviceId, keys);
  const encryptedName = await encryptDeviceName(account.vmk, deviceId, name);
  await account.app.post('/api/devices', {
    id: deviceId,
    platform: 'linux',
    encryptedName,
    ...keys,
    certificate,
  });
  const tokens = await account.app.post<TokenSet>(`/api/devices/${deviceId}/tokens`);
  const auth = createTokenAuth({ base: service.url, deviceId, device, tokens });
  return { self: { deviceId, device }, http: createApiClient({ base: service.url, auth }) };
}

/** The web client's runtime for the account, over a browser store that outlives it. */
async function runtimeOf(account: TestAccount, store: WebDeviceStore) {
  const me = await account.app.get<Session['me']>('/api/me');
  const session = { me, vmk: account.vmk, keyPair: account.keyPair } as Session;
  let device: DeviceState | null = null;
  let inbox: InboxEntry[] = [];
  const ticks = { sync: 0, policy: 0, lock: 0 };
  const accepted: number[] = [];
  const deps = browserDeps(account.app, service.url);
  const runtime = startDeviceRuntime(
    session,
    {
      ...deps,
      register: (http, opened) =>
        ensureWebDevice(http, opened, { store, locks: null, name: 'Web' }),
      connect: (options) =>
        connectRealtime({
          ...options,
          WebSocket: WebSocket as unknown as RealtimeSocketConstructor,
        }),
      sendAudit: async (self, events) => {
        accepted.push((await deps.sendAudit(self, events)) as number);
      },
    },
    {
      device: (update) => (device = update(device!)),
      inbox: (update) => (inbox = update(inbox)),
      tick: (which) => (ticks[which] += 1),
      syncFailure: () => {},
      lockAll: () => {},
    },
  );
  stops.push(runtime.stop);
  await runtime.started;
  return { runtime, session, ticks, accepted, device: () => device!, inbox: () => inbox };
}

describe('the web device runtime against the service', () => {
  it('is one web device across restarts, hears changes and clips, logs copies, and survives removal', async () => {
    const ann = await accountWithKeys(service, 'ann@example.com');
    const phone = await addDevice(service, ann, 'Phone', 'android');
    const store = browserStore();
    const webDevices = async () =>
      (await listDevices(ann.app, { vmk: ann.vmk })).filter(
        (device) => device.platform === 'web' && device.revokedAt === null,
      );

    const first = await runtimeOf(ann, store);
    expect(first.device()).toMatchObject({ ready: true, revoked: false });
    expect(await webDevices()).toHaveLength(1);
    first.runtime.stop();
    const web = await runtimeOf(ann, store);
    expect(await webDevices()).toHaveLength(1);
    const self = web.device().self!;
    expect(self.deviceId).toBe(first.device().self!.deviceId);
    const client = await web.runtime.passwords();

    // The phone saves an item; the web client hears of it and shows it.
    const phoneVaults = await createVaultClient({
      http: phone.http,
      store: memoryStore(),
      vmk: ann.vmk,
      keyPair: ann.keyPair,
    });
    await phoneVaults.sync();
    const folderId = await phoneVaults.ensureBaseList('Passwords');
    const itemId = await phoneVaults.save({
      folderId,
      value: normaliseItem({ v: 2, type: 'login', title: 'Bank', fields: { password: 'pw' } }),
    });
    await phoneVaults.sync();
    await until(() => client.items().some((item) => item.id === itemId), 'the synchronised item');
    expect(web.ticks.sync).toBeGreaterThan(0);

    // The phone sends the item's password here; the inbox names the item.
    const target = (await listDevices(phone.http, { vmk: ann.vmk })).find(
      (device) => device.id === self.deviceId,
    )!;
    await sendClip(phone.http, {
      sender: phone.self,
      target,
      itemId,
      field: 'password',
      value: 'pw',
    });
    await until(() => web.inbox().length > 0, 'the clip');
    expect(web.inbox()[0]).toMatchObject({ itemId, field: 'password', value: 'pw', title: 'Bank' });
    expect(web.inbox()[0]!.from.name).toBe('Phone');

    // A device the account never certified is refused, named by its own name.
    const forged = await uncertifiedDevice(ann, 'Intruder');
    await sendClip(forged.http, {
      sender: forged.self,
      target,
      itemId,
      field: 'password',
      value: 'evil',
    });
    await until(() => web.inbox().length > 1, 'the refused clip');
    expect(web.inbox()[1]).toMatchObject({ error: 'UNKNOWN_SENDER', from: { name: 'Intruder' } });
    expect(web.inbox()[1]).not.toHaveProperty('value');

    // A copy is logged as a batch signed by this device, sent at the stop at the latest.
    web.runtime.itemEvent('item.copy', itemId, 'password');
    web.runtime.stop();
    await until(() => web.accepted.length > 0, 'the audit batch');
    expect(web.accepted).toEqual([1]);

    // Removing the device shows it as revoked; the runtime keeps going.
    const again = await runtimeOf(ann, store);
    await removeDevice(ann.app, again.device().self!.deviceId);
    await until(() => again.device().revoked, 'the revocation');
    expect(again.device().self).toBeNull();
    await expect(again.runtime.passwords()).resolves.toBeDefined();
  });

  it("follows the organisation's policy notice to the new clearing time", async () => {
    const ann = await accountWithKeys(service, 'ann@example.com');
    const made = await createTenantSigningKey({ [ann.id]: ann.publicKey });
    const { tenantId } = await ann.app.put<{ tenantId: string }>('/api/tenant/keys', {
      signPublicKey: made.publicKey,
      sealed: made.sealedFor,
    });
    const web = await runtimeOf(ann, browserStore());
    const before = await loadBusiness(ann.app, web.session);
    expect(before.tenant?.tenantId).toBe(tenantId);
    expect(before.signing?.publicKey).toEqual(made.keyPair.publicKey);
    expect(before.policy.policy.clipClearSeconds).toBe(30);

    // Every greeting of the socket also reloads the policy: wait for the
    // first one, so that the next tick can only be the notice.
    await until(() => web.ticks.policy >= 1, 'the greeting');
    const greeted = web.ticks.policy;
    await ann.app.put(
      '/api/tenant/policy',
      await signPolicy(made.keyPair, tenantId, { version: 1, clipClearSeconds: 10 }),
    );
    await until(() => web.ticks.policy > greeted, 'the policy notice');
    const after = await loadBusiness(ann.app, web.session);
    expect(after.policy).toMatchObject({ source: 'server', policy: { clipClearSeconds: 10 } });
  });
});
