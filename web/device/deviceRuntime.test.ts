import { describe, expect, it, vi } from 'vitest';
import { initialDeviceState, type DeviceState, type InboxEntry } from '../app/deviceRuntime';
import type { Session } from '../core/account';
import { ApiError } from '../core/api';
import type { AuditEvent } from '../core/audit';
import type { ReceivedClip } from '../core/clips';
import type { Device, OwnDevice } from '../core/devices';
import type { RealtimeOptions } from '../core/realtime';
import {
  auditFlushMs,
  cleanField,
  clipInboxMs,
  lockTickMs,
  startDeviceRuntime,
  type RuntimeClient,
  type RuntimeDeps,
} from './deviceRuntime';

const session = { me: { id: 'u1' }, vmk: new Uint8Array(32) } as unknown as Session;
const self = { deviceId: 'dev-1', device: {} } as unknown as OwnDevice;
const other = { id: 'dev-2', name: 'Phone', trusted: true, revokedAt: null } as unknown as Device;
const clip: ReceivedClip = {
  itemId: 'bank',
  field: 'password',
  value: 's3cret',
  ts: 1,
  from: { id: 'dev-2', name: 'Phone', platform: 'android' },
};

/** A clock with timers that run only when the test moves it. */
function clock() {
  let now = Date.UTC(2030, 0, 1);
  let next = 1;
  const timers = new Map<number, { at: number; run: () => void; every?: number }>();
  return {
    now: () => now,
    setTimer: (run: () => void, ms: number) => (timers.set(next, { at: now + ms, run }), next++),
    clearTimer: (id: unknown) => void timers.delete(id as number),
    setRepeat: (run: () => void, ms: number) => (
      timers.set(next, { at: now + ms, run, every: ms }),
      next++
    ),
    clearRepeat: (id: unknown) => void timers.delete(id as number),
    pending: () => timers.size,
    async advance(ms: number) {
      const end = now + ms;
      for (;;) {
        const due = [...timers].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        const [id, timer] = due;
        now = timer.at;
        if (timer.every) timer.at += timer.every;
        else timers.delete(id);
        timer.run();
        await settle();
      }
      now = end;
      await settle();
    },
  };
}

const settle = async () => {
  for (let turn = 0; turn < 10; turn++) await Promise.resolve();
  await new Promise((resolve) => setTimeout(resolve, 0));
};

function fakeClient(open: string[] = ['home']) {
  const opened = new Set(open);
  return {
    sync: vi.fn(async () => undefined),
    lockTick: vi.fn(async () => {
      const closed = [...opened];
      opened.clear();
      return { closed, allClosed: true };
    }),
    items: () => [{ id: 'bank', value: { title: 'Bank' } }],
    locks: { openIds: () => new Set(opened) },
  } as unknown as RuntimeClient & { sync: ReturnType<typeof vi.fn> };
}

function setUp(
  options: { register?: RuntimeDeps['register']; client?: () => Promise<RuntimeClient> } = {},
) {
  const time = clock();
  let realtime: RealtimeOptions | undefined;
  const closed = vi.fn();
  const batches: AuditEvent[][] = [];
  const waiting: ReceivedClip[][] = [];
  let keys = 0;
  const allClosed: (() => void)[] = [];
  const changes: (() => void)[] = [];
  const openClient = vi.fn(async (_s: Session, { onAllClosed, onChange }) => {
    allClosed.push(onAllClosed);
    changes.push(onChange);
    return (options.client ?? (async () => fakeClient()))();
  });
  const deps: RuntimeDeps = {
    http: {} as RuntimeDeps['http'],
    base: 'http://127.0.0.1:1',
    register: options.register ?? (async () => ({ self, devices: [other] })),
    connect(given) {
      realtime = given;
      return { close: closed, connected: true };
    },
    openClient: openClient as RuntimeDeps['openClient'],
    receive: async () => waiting.shift() ?? [],
    sendAudit: async (_self, events) => void batches.push(events),
    sendClip: vi.fn(async () => {}),
    newKey: () => `key-${++keys}`,
    ...time,
  };
  let device: DeviceState = { ...initialDeviceState };
  let inbox: InboxEntry[] = [];
  const ticks = { sync: 0, policy: 0, lock: 0 };
  const lockAll = vi.fn();
  const failures: unknown[] = [];
  const runtime = startDeviceRuntime(session, deps, {
    device: (update) => (device = update(device)),
    inbox: (update) => (inbox = update(inbox)),
    tick: (which) => (ticks[which] += 1),
    syncFailure: (failure) => failures.push(failure),
    lockAll,
  });
  return {
    runtime,
    time,
    deps,
    closed,
    batches,
    waiting,
    ticks,
    failures,
    lockAll,
    openClient,
    allClosed,
    changes,
    notice: (name: string) => realtime!.onEvent!(name),
    greeting: () => realtime!.onGreeting!(),
    stopWith: (reason: 'revoked' | 'stopped') => realtime!.onStop!(reason),
    realtime: () => realtime,
    device: () => device,
    inbox: () => inbox,
  };
}

describe('device runtime', () => {
  it('publishes what makes synchronisation fail until one goes through', async () => {
    const offline = new ApiError(0, 'offline');
    const refused = new ApiError(200, 'bad_sync_answer');
    const client = Object.assign(fakeClient(), { syncFailure: offline as unknown });
    let opens = 0;
    const run = setUp({
      client: async () => {
        if (++opens === 1) throw refused;
        return client;
      },
    });
    await run.runtime.started;
    await settle();
    expect(run.failures).toEqual([refused]);
    await run.runtime.passwords();
    expect(run.failures).toEqual([refused, offline]);
    // Every change of the client tells again; a failure already shown is not repeated.
    run.changes.at(-1)!();
    client.syncFailure = null;
    run.changes.at(-1)!();
    expect(run.failures).toEqual([refused, offline, null]);
  });

  it('registers, connects with the device id and publishes the device', async () => {
    const run = setUp();
    await run.runtime.started;
    expect(run.device()).toEqual({
      self,
      devices: [other],
      limit: null,
      ready: true,
      revoked: false,
    });
    expect(run.realtime()).toMatchObject({ deviceId: 'dev-1', base: 'http://127.0.0.1:1' });
  });

  it('works on without a device when registration fails', async () => {
    const run = setUp({ register: () => Promise.reject(new Error('offline')) });
    await run.runtime.started;
    expect(run.device()).toEqual({
      self: null,
      devices: [],
      limit: null,
      ready: true,
      revoked: false,
    });
    expect(run.realtime()?.deviceId).toBeUndefined();
    await expect(run.runtime.send(other, 'bank', 'password', 'x')).rejects.toMatchObject({
      code: 'no_device',
    });
  });

  it('turns notices into actions', async () => {
    const run = setUp();
    await run.runtime.started;
    await settle();
    const client = (await run.runtime.passwords()) as unknown as { sync: ReturnType<typeof vi.fn> };
    run.notice('sync');
    await settle();
    expect(client.sync).toHaveBeenCalledTimes(1);
    expect(run.ticks).toEqual({ sync: 1, policy: 0, lock: 0 });
    run.notice('policy.changed');
    run.notice('something.else');
    expect(run.ticks).toEqual({ sync: 1, policy: 1, lock: 0 });
    run.waiting.push([clip]);
    run.notice('clip');
    await settle();
    expect(run.inbox()).toEqual([{ ...clip, key: 'key-1', title: 'Bank' }]);
    run.stopWith('revoked');
    expect(run.device()).toMatchObject({ self: null, revoked: true, ready: true });
    await expect(run.runtime.send(other, 'bank', 'password', 'x')).rejects.toMatchObject({
      code: 'no_device',
    });
  });

  it('reloads the policy at every greeting, as notices sent while disconnected were lost', async () => {
    const run = setUp();
    await run.runtime.started;
    run.greeting();
    expect(run.ticks.policy).toBe(1);
    run.greeting();
    expect(run.ticks.policy).toBe(2);
    run.runtime.stop();
    run.greeting();
    expect(run.ticks.policy).toBe(2);
  });

  it('takes waiting clips at the start; an entry goes after 120 s', async () => {
    const run = setUp({ client: () => new Promise(() => {}) });
    run.waiting.push([
      clip,
      { error: 'UNKNOWN_SENDER', from: { id: 'x', name: '', platform: '' } },
    ]);
    await run.runtime.started;
    await settle();
    expect(run.inbox().map((entry) => [entry.key, entry.title])).toEqual([
      ['key-1', ''],
      ['key-2', ''],
    ]);
    run.runtime.dismiss('key-2');
    await run.time.advance(clipInboxMs - 1);
    expect(run.inbox()).toHaveLength(1);
    await run.time.advance(1);
    expect(run.inbox()).toEqual([]);
  });

  it('batches audit events for 2 s, cleans fields, and flushes a waiting batch at the stop', async () => {
    const run = setUp();
    await run.runtime.started;
    run.runtime.itemEvent('item.copy', 'bank', 'password');
    run.runtime.itemEvent('item.copy', 'mail', 'custom:PIN code/1');
    run.runtime.itemEvent('item.copy', '', 'password');
    await run.time.advance(auditFlushMs - 1);
    run.runtime.itemEvent('item.copy', 'wiki');
    expect(run.batches).toEqual([]);
    await run.time.advance(1);
    expect(run.batches).toHaveLength(1);
    expect(run.batches[0]!.map((event) => [event.itemId, event.field])).toEqual([
      ['bank', 'password'],
      ['mail', 'custom_PIN_code_1'],
      ['wiki', undefined],
    ]);
    expect(run.batches[0]![0]!.at).toBe('2030-01-01T00:00:00.000Z');

    await run.runtime.send(other, 'bank', 'password', 's3cret');
    expect(run.deps.sendClip).toHaveBeenCalledWith(self, other, 'bank', 'password', 's3cret');
    run.runtime.stop();
    await settle();
    expect(run.batches[1]!.map((event) => event.action)).toEqual(['item.send']);
    expect(run.closed).toHaveBeenCalled();
    expect(run.time.pending()).toBe(0);
  });

  it('publishes nothing after a stop', async () => {
    const run = setUp();
    await run.runtime.started;
    run.runtime.stop();
    run.notice('policy.changed');
    run.waiting.push([clip]);
    run.notice('clip');
    run.runtime.itemEvent('item.copy', 'bank');
    await run.time.advance(clipInboxMs);
    expect(run.ticks).toEqual({ sync: 0, policy: 0, lock: 0 });
    expect(run.inbox()).toEqual([]);
    expect(run.batches).toEqual([]);
    await expect(run.runtime.passwords()).rejects.toThrow('locked');
  });

  it('opens the client once and tries again after a failure', async () => {
    let attempts = 0;
    const run = setUp({
      client: async () => {
        attempts += 1;
        if (attempts === 1) throw new Error('offline');
        return fakeClient();
      },
    });
    await run.runtime.started;
    await settle();
    const [first, second] = [run.runtime.passwords(), run.runtime.passwords()];
    expect(first).toBe(second);
    await first;
    await run.runtime.passwords();
    expect(run.openClient).toHaveBeenCalledTimes(2);
  });

  it('a lock tick closing the last open unit locks the application', async () => {
    const run = setUp();
    await run.runtime.started;
    await run.runtime.passwords();
    await run.time.advance(lockTickMs);
    expect(run.ticks.lock).toBe(1);
    // The client tells that everything closed.
    run.allClosed[0]!();
    expect(run.lockAll).toHaveBeenCalledTimes(1);
  });

  it('a new client with only vault-password vaults does not lock the application', async () => {
    const run = setUp({ client: async () => fakeClient([]) });
    await run.runtime.started;
    await run.runtime.passwords();
    run.allClosed[0]!();
    expect(run.lockAll).not.toHaveBeenCalled();
    await run.time.advance(lockTickMs);
    expect(run.ticks.lock).toBe(0);
  });

  it.each([
    ['password', 'password'],
    ['custom:PIN code', 'custom_PIN_code'],
    ['x'.repeat(80), 'x'.repeat(64)],
    ['é.-_', '_.-_'],
  ])('cleans the field %j', (field, cleaned) => {
    expect(cleanField(field)).toBe(cleaned);
  });
});

describe('device runtime over a real vault client', () => {
  async function withClient(lockedOnly: boolean) {
    const { fakeVaultService } = await import('../core/sync/testing');
    const { vmk, keyPair } = await import('../core/vault/testing');
    const { fastKdf, weak } = await import('../core/crypto/testing');
    const { openPasswords } = await import('../passwords/passwords');
    const service = fakeVaultService();
    if (lockedOnly) await service.addLockedVault(vmk, 'safe', 'Safe', 'open sesame', fastKdf, weak);
    else await service.addPersonalVault(vmk, 'home', 'Home');
    const run = setUp();
    let minutes = 0;
    const real = { ...session, vmk, keyPair } as Session;
    run.deps.openClient = (_session, options) =>
      openPasswords(service.http, real, {
        ...options,
        client: { now: () => Date.UTC(2030, 0, 1) + minutes * 60_000, kdfOptions: weak },
      });
    return { run, later: (by: number) => (minutes += by) };
  }

  it('locks when the lock check closes the last open unit', async () => {
    const { run, later } = await withClient(false);
    await run.runtime.started;
    await run.runtime.passwords();
    await settle();
    expect(run.lockAll).not.toHaveBeenCalled();
    later(16);
    await run.time.advance(lockTickMs);
    await settle();
    expect(run.ticks.lock).toBe(1);
    expect(run.lockAll).toHaveBeenCalledTimes(1);
  });

  it('does not lock when the only vault waits for its own password', async () => {
    const { run } = await withClient(true);
    await run.runtime.started;
    const client = await run.runtime.passwords();
    await settle();
    expect(client.locks.openIds().size).toBe(0);
    expect(run.lockAll).not.toHaveBeenCalled();
  });
});
