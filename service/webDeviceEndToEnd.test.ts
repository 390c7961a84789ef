import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { makeSession, type AccountInfo, type Session } from '../web/core/account';
import { ApiError, type ServiceClient } from '../web/core/api';
import { createTenantSigningKey, signPolicy } from '../web/core/crypto';
import {
  ensureWebDevice,
  refreshDevices,
  registerWebDevice,
  webDeviceKey,
  type LocksLike,
  type StoredWebDevice,
  type WebDeviceStore,
} from '../web/core/webDevice';
import { accountWithKeys, type TestAccount } from './testing/devices';
import { startTestService, type TestService } from './testing/testService';

let service: TestService;
let ann: TestAccount;
let session: Session;
beforeEach(async () => {
  service = await startTestService();
  ann = await accountWithKeys(service, 'ann@example.com');
  const info = await ann.app.get<AccountInfo>('/api/me');
  session = makeSession(info, { vmk: ann.vmk, keyPair: ann.keyPair });
});
afterEach(() => service.close());

/** A store in memory, standing in for the browser database. */
function memoryStore(): WebDeviceStore & { entries: Map<string, unknown> } {
  const entries = new Map<string, unknown>();
  return {
    entries,
    get: async <T>(key: string) => entries.get(key) as T | undefined,
    set: async (key, value) => void entries.set(key, structuredClone(value)),
    del: async (key) => void entries.delete(key),
  };
}

/** The client, with every POST path recorded. */
function recording(http: ServiceClient) {
  const posts: string[] = [];
  const client: ServiceClient = {
    ...http,
    get: (path) => http.get(path),
    post: (path, body) => (posts.push(path), http.post(path, body)),
  };
  return { client, posts };
}

describe('web device registration against the service', () => {
  it('registers once, then finds the stored device without a new registration', async () => {
    const store = memoryStore();
    const { client, posts } = recording(ann.app);
    const first = await registerWebDevice(client, session, { store, name: 'Chrome on Linux' });
    expect(first.self).not.toBeNull();
    expect(first.limit).toBeUndefined();
    expect(first.devices.map((d) => [d.id, d.platform, d.name, d.trusted])).toEqual([
      [first.self!.deviceId, 'web', 'Chrome on Linux', true],
    ]);
    const stored = store.entries.get(webDeviceKey(ann.id)) as StoredWebDevice;
    expect(stored.deviceId).toBe(first.self!.deviceId);
    expect(stored.wrapped).toMatch(/^v1\./);
    expect(posts).toEqual(['/api/devices']);

    const second = await registerWebDevice(client, session, { store, name: 'Chrome on Linux' });
    expect(second.self).toEqual(first.self);
    expect(posts).toEqual(['/api/devices']);
  });

  it('forgets a device revoked elsewhere and registers a new one', async () => {
    const store = memoryStore();
    const first = await registerWebDevice(ann.app, session, { store, name: 'Firefox' });
    await ann.app.del(`/api/devices/${first.self!.deviceId}`);
    const second = await registerWebDevice(ann.app, session, { store, name: 'Firefox' });
    expect(second.self!.deviceId).not.toBe(first.self!.deviceId);
    expect((store.entries.get(webDeviceKey(ann.id)) as StoredWebDevice).deviceId).toBe(
      second.self!.deviceId,
    );
    expect(second.devices.map((d) => d.revokedAt === null)).toEqual([false, true]);
  });

  it('forgets a stored entry whose keys do not open', async () => {
    const store = memoryStore();
    const first = await registerWebDevice(ann.app, session, { store, name: 'Firefox' });
    store.entries.set(webDeviceKey(ann.id), {
      deviceId: first.self!.deviceId,
      wrapped: 'v1.broken',
    });
    const second = await registerWebDevice(ann.app, session, { store, name: 'Firefox' });
    expect(second.self!.deviceId).not.toBe(first.self!.deviceId);
  });

  it('reports the organisation maximum instead of registering past it', async () => {
    const made = await createTenantSigningKey({ [ann.id]: ann.publicKey });
    const { tenantId } = await ann.app.put<{ tenantId: string }>('/api/tenant/keys', {
      signPublicKey: made.publicKey,
      sealed: made.sealedFor,
    });
    await ann.app.put(
      '/api/tenant/policy',
      await signPolicy(made.keyPair, tenantId, { version: 1, maxDevices: 1 }),
    );

    const here = await registerWebDevice(ann.app, session, { store: memoryStore(), name: 'here' });
    const elsewhere = memoryStore();
    const refused = await registerWebDevice(ann.app, session, { store: elsewhere, name: 'there' });
    expect(refused).toEqual({ self: null, devices: here.devices, limit: 1 });
    expect(elsewhere.entries.size).toBe(0);

    // A revoked device no longer counts.
    await ann.app.del(`/api/devices/${here.self!.deviceId}`);
    expect(
      (await registerWebDevice(ann.app, session, { store: elsewhere, name: 'there' })).self,
    ).not.toBeNull();
  });

  it('reports a refusal at the maximum that names no number, and raises other refusals', async () => {
    const refusing = (error: ApiError): ServiceClient => ({
      ...ann.app,
      get: (path) => ann.app.get(path),
      put: (path, body) => ann.app.put(path, body),
      post: async () => {
        throw error;
      },
    });
    const limited = await registerWebDevice(refusing(new ApiError(409, 'device_limit')), session, {
      store: memoryStore(),
    });
    expect(limited).toEqual({ self: null, devices: [], limit: null });
    await expect(
      registerWebDevice(refusing(new ApiError(409, 'device_exists')), session, {
        store: memoryStore(),
      }),
    ).rejects.toMatchObject({ code: 'device_exists' });
  });

  it('raises a failing database', async () => {
    const broken: WebDeviceStore = {
      get: () => Promise.reject(new Error('database unavailable')),
      set: () => Promise.reject(new Error('database unavailable')),
      del: () => Promise.reject(new Error('database unavailable')),
    };
    await expect(registerWebDevice(ann.app, session, { store: broken })).rejects.toThrow(
      'database unavailable',
    );
  });

  it('lets only one of two simultaneous unlocks register, under the lock', async () => {
    const held = new Map<string, Promise<unknown>>();
    const names: string[] = [];
    const locks: LocksLike = {
      request(name, _options, task) {
        names.push(name);
        const run = (held.get(name) ?? Promise.resolve()).then(task, task);
        held.set(
          name,
          run.catch(() => undefined),
        );
        return run;
      },
    };
    const store = memoryStore();
    const [a, b] = await Promise.all([
      ensureWebDevice(ann.app, session, { store, name: 'tab', locks }),
      ensureWebDevice(ann.app, session, { store, name: 'tab', locks }),
    ]);
    expect(a.self!.deviceId).toBe(b.self!.deviceId);
    expect(names).toEqual([`tessalock-web-device:${ann.id}`, `tessalock-web-device:${ann.id}`]);
    expect((await ann.app.get<unknown[]>('/api/devices')).length).toBe(1);
  });

  it('refreshes the list, drops itself once revoked, and answers nothing after a stop', async () => {
    const { self } = await registerWebDevice(ann.app, session, { store: memoryStore(), name: 'x' });
    const state = { session, self, stopped: false };
    expect((await refreshDevices(ann.app, state))!.self).toEqual(self);
    await ann.app.del(`/api/devices/${self!.deviceId}`);
    const after = await refreshDevices(ann.app, state);
    expect(after!.self).toBeNull();
    expect(after!.devices[0]!.revokedAt).not.toBeNull();
    state.stopped = true;
    expect(await refreshDevices(ann.app, state)).toBeNull();
  });
});
