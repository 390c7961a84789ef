import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { changeMasterPassword, type Session } from '../../../web/core/account';
import { minKdf, sealTo, b64uDecode } from '../../../web/core/crypto';
import { answerPhoneRequest, listPhoneRequests } from '../../../web/core/phone';
import { addDevice } from '../../../service/testing/devices';
import { startTestService, type TestService } from '../../../service/testing/testService';
import type { CoreOptions, DeviceKeyStore } from '../types';
import {
  freshCore,
  nodeFetch,
  password,
  passwordAccount,
  signInWithCode,
  type FreshCore,
} from './testing';

let service: TestService;
let emails = 0;
const email = () => `unlock${++emails}@example.com`;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());
afterEach(() => {
  vi.useRealTimers();
});

const errorOf = async (made: FreshCore, message: Record<string, unknown>) => {
  const reply = await made.core.handle(message);
  return reply.ok ? reply : reply.error;
};

/** A signed-in, locked core. */
async function lockedCore(options: Parameters<typeof freshCore>[1] = {}) {
  const account = await passwordAccount(service, email());
  const made = freshCore(service, options);
  await signInWithCode(service, made, account);
  await made.ask({ type: 'lock' });
  return { ...made, account };
}

describe('unlock with the master password', () => {
  it('unlocks, and a wrong password is "bad_password"', async () => {
    const made = await lockedCore();
    await expect(errorOf(made, { type: 'unlock', password: 'wrong' })).resolves.toEqual({
      status: 401,
      code: 'bad_password',
    });
    await expect(made.ask({ type: 'unlock', password })).resolves.toMatchObject({
      state: 'unlocked',
    });
  });

  it('is "signed_out" without an account', async () => {
    const made = freshCore(service);
    await expect(errorOf(made, { type: 'unlock', password })).resolves.toEqual({
      status: 401,
      code: 'signed_out',
    });
  });

  it('tells a password changed elsewhere; the old one no longer opens the newer record', async () => {
    const made = await lockedCore();
    const me = await made.account.app.get<Session['me']>('/api/me');
    await changeMasterPassword(
      made.account.app,
      { me, vmk: made.account.vmk } as Session,
      password,
      'a new password entirely',
      minKdf,
    );
    await expect(
      errorOf(made, { type: 'unlock', password: 'a new password entirely' }),
    ).resolves.toEqual({ status: 409, code: 'password_changed' });
    await expect(errorOf(made, { type: 'unlock', password })).resolves.toEqual({
      status: 401,
      code: 'bad_password',
    });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({ state: 'locked' });
  });

  it('goes on with the stored record when the service does not answer within 3 s', async () => {
    let hang = false;
    let asked: () => void = () => undefined;
    const meAsked = new Promise<void>((resolve) => (asked = resolve));
    const made = await lockedCore({
      fetch: (input, init) => {
        if (hang && new URL(input).pathname === '/api/me') {
          asked();
          return new Promise<Response>(() => undefined);
        }
        return nodeFetch(input, init);
      },
    });
    hang = true;
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    let settled = false;
    const unlocking = made.core.handle({ type: 'unlock', password }).finally(() => {
      settled = true;
    });
    await meAsked;
    await vi.advanceTimersByTimeAsync(2_999);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    vi.useRealTimers();
    await expect(unlocking).resolves.toMatchObject({ ok: true, value: { state: 'unlocked' } });
  });

  it('signs out when the service says the device is gone', async () => {
    const made = await lockedCore();
    const { deviceId } = made.commands.state.get('device') as { deviceId: string };
    await made.account.app.del(`/api/devices/${deviceId}`);
    await expect(errorOf(made, { type: 'unlock', password })).resolves.toEqual({
      status: 401,
      code: 'revoked',
    });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({
      state: 'signed_out',
      reason: 'revoked',
    });
  });
});

describe('unlock from a desktop program', () => {
  it('is a bad request on the desktop once an account is stored', async () => {
    await expect(errorOf(freshCore(service), { type: 'unlockFromDesktop' })).resolves.toEqual({
      status: 401,
      code: 'signed_out',
    });
    const made = await lockedCore();
    await expect(errorOf(made, { type: 'unlockFromDesktop' })).resolves.toEqual({
      status: 400,
      code: 'bad_request',
    });
  });

  it.each([
    ['a failed send', () => Promise.reject(new Error('no pipe')), 404, 'no_desktop'],
    ['"locked"', async () => ({ ok: false, error: 'locked' }), 409, 'desktop_locked'],
    [
      '"other_account"',
      async () => ({ ok: false, error: 'other_account' }),
      409,
      'desktop_other_account',
    ],
    ['"closed"', async () => ({ ok: false, error: 'closed' }), 409, 'desktop_closed'],
    ['"off"', async () => ({ ok: false, error: 'off' }), 409, 'no_desktop'],
    [
      'a sealed value that does not open',
      async () => ({ ok: true, sealed: 'v1.AAAA' }),
      502,
      'no_desktop',
    ],
  ])('answers %s with %i %s', async (_, answer, status, code) => {
    const made = await lockedCore({ extra: { desktopUnlock: answer } });
    await expect(errorOf(made, { type: 'unlockFromDesktop' })).resolves.toEqual({ status, code });
  });

  it('unlocks with the key the program seals to the request', async () => {
    const key: { vmk?: Uint8Array } = {};
    let seen: Record<string, unknown> = {};
    const desktopUnlock: CoreOptions['desktopUnlock'] = async (request) => {
      seen = request as Record<string, unknown>;
      return { ok: true, sealed: await sealTo(await b64uDecode(String(seen.publicKey)), key.vmk!) };
    };
    const made = await lockedCore({ extra: { desktopUnlock } });
    key.vmk = made.account.vmk;
    await expect(made.ask({ type: 'unlockFromDesktop' })).resolves.toMatchObject({
      state: 'unlocked',
      revealed: false,
    });
    expect(seen).toMatchObject({ type: 'unlock', server: service.url, userId: made.account.id });
  });
});

describe('unlock from a phone', () => {
  it('unlocks once the phone approves; a denial ends the request', async () => {
    const made = await lockedCore();
    const phone = await addDevice(service, made.account, 'Phone', 'android');
    await made.account.app.put('/api/me/phone-signin', { mode: 'code', numberMatch: true });
    const approve = async (yes: boolean) => {
      const [request] = await listPhoneRequests(phone.http);
      await answerPhoneRequest(phone.http, {
        self: phone.self,
        request: request!,
        approve: yes,
        vmk: made.account.vmk,
      });
    };

    await made.ask({ type: 'unlockPhone' });
    await expect(made.ask({ type: 'unlockPhonePoll' })).resolves.toEqual({ status: 'pending' });
    await approve(false);
    await expect(made.ask({ type: 'unlockPhonePoll' })).resolves.toEqual({ status: 'denied' });
    await expect(errorOf(made, { type: 'unlockPhonePoll' })).resolves.toEqual({
      status: 409,
      code: 'no_request',
    });

    const { id } = await made.ask<{ id: string }>({ type: 'unlockPhone' });
    expect(typeof id).toBe('string');
    await approve(true);
    await expect(made.ask({ type: 'unlockPhonePoll' })).resolves.toMatchObject({
      status: 'approved',
      state: { state: 'unlocked' },
    });
  });

  it('cancels at the service', async () => {
    const made = await lockedCore();
    const phone = await addDevice(service, made.account, 'Phone', 'android');
    await made.account.app.put('/api/me/phone-signin', { mode: 'code', numberMatch: true });
    await made.ask({ type: 'unlockPhone' });
    await expect(made.ask({ type: 'unlockPhoneCancel' })).resolves.toMatchObject({
      state: 'locked',
    });
    await expect(listPhoneRequests(phone.http)).resolves.toEqual([]);
  });

  it('is "signed_out" without a device', async () => {
    await expect(errorOf(freshCore(service), { type: 'unlockPhone' })).resolves.toEqual({
      status: 401,
      code: 'signed_out',
    });
  });
});

describe('the reveal window of the passwords-only mode', () => {
  it('opens with the password and locks on the fifth wrong one in a row', async () => {
    const made = await lockedCore({ extra: { passwordsOnly: true } });
    await made.ask({ type: 'unlock', password });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({ revealed: true });
    await made.ask({ type: 'hide' });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({ revealed: false });
    await expect(errorOf(made, { type: 'item', id: 'x' })).resolves.toEqual({
      status: 401,
      code: 'reveal_needed',
    });
    for (let wrong = 1; wrong <= 4; wrong++)
      await expect(errorOf(made, { type: 'reveal', password: 'no' })).resolves.toEqual({
        status: 401,
        code: 'bad_password',
      });
    await expect(made.ask({ type: 'reveal', password })).resolves.toMatchObject({
      state: 'unlocked',
      revealed: true,
    });
    for (let wrong = 1; wrong <= 4; wrong++)
      await errorOf(made, { type: 'reveal', password: 'no' });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({ state: 'unlocked' });
    await expect(errorOf(made, { type: 'reveal', password: 'no' })).resolves.toEqual({
      status: 401,
      code: 'bad_password',
    });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({ state: 'locked' });
    await expect(errorOf(made, { type: 'item', id: 'x' })).resolves.toEqual({
      status: 423,
      code: 'locked',
    });
  });
});

/** A platform-protected key store in memory. */
function fakeDeviceKey(available = true) {
  let stored: string | null = null;
  let failGet: unknown;
  const store: DeviceKeyStore = {
    available: () => available,
    get: async () => {
      if (failGet !== undefined) throw failGet;
      return stored;
    },
    set: async (value) => {
      stored = value;
    },
    remove: async () => {
      stored = null;
    },
  };
  return {
    store,
    clear: () => (stored = null),
    failGet: (error: unknown) => (failGet = error),
  };
}

describe('the device key (not on the desktop)', () => {
  it('is a bad request without an available adapter', async () => {
    const made = await lockedCore();
    await made.ask({ type: 'unlock', password });
    await expect(errorOf(made, { type: 'setDeviceUnlock' })).resolves.toEqual({
      status: 400,
      code: 'bad_request',
    });
    await expect(errorOf(made, { type: 'unlockDevice' })).resolves.toEqual({
      status: 409,
      code: 'no_device_unlock',
    });
  });

  it('unlocks; a cancelled read, a lost key and 14 days answer their codes', async () => {
    let time = Date.UTC(2030, 0, 1);
    const key = fakeDeviceKey();
    const made = await lockedCore({ now: () => time, extra: { deviceKey: key.store } });
    await made.ask({ type: 'unlock', password });
    await expect(made.ask({ type: 'setDeviceUnlock' })).resolves.toMatchObject({ device: true });
    await made.ask({ type: 'lock' });
    await expect(made.ask({ type: 'unlockDevice' })).resolves.toMatchObject({ state: 'unlocked' });
    await made.ask({ type: 'lock' });

    key.failGet({ code: 'cancelled' });
    await expect(errorOf(made, { type: 'unlockDevice' })).resolves.toEqual({
      status: 409,
      code: 'unlock_cancelled',
    });
    key.failGet(new Error('gone away'));
    await expect(errorOf(made, { type: 'unlockDevice' })).resolves.toEqual({
      status: 503,
      code: 'no_keystore',
    });
    key.failGet(undefined);

    time += 14 * 86_400_000;
    await expect(errorOf(made, { type: 'unlockDevice' })).resolves.toEqual({
      status: 401,
      code: 'device_unlock_expired',
    });
    expect(made.commands.state.has('deviceKey')).toBe(false);

    await made.ask({ type: 'unlock', password });
    await made.ask({ type: 'setDeviceUnlock' });
    await made.ask({ type: 'lock' });
    key.clear();
    await expect(errorOf(made, { type: 'unlockDevice' })).resolves.toEqual({
      status: 401,
      code: 'device_unlock_gone',
    });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({ device: false });
  });

  it('lets a phone report itself as an approver and hand over the key of a phone-only sign-in', async () => {
    const key = fakeDeviceKey();
    const phone = await lockedCore({ extra: { deviceKey: key.store, platform: 'android' } });
    await phone.ask({ type: 'unlock', password });
    await expect(phone.ask({ type: 'reportApprover' })).resolves.toEqual({ reported: true });
    await expect(phone.ask({ type: 'reportApprover' })).resolves.toEqual({ reported: false });
    await phone.ask({ type: 'setDeviceUnlock' });
    const { deviceId } = phone.commands.state.get('device') as { deviceId: string };
    const canApprove = () =>
      (
        service.db.prepare('SELECT can_approve FROM devices WHERE id = ?').get(deviceId) as {
          can_approve: number;
        }
      ).can_approve;
    expect(canApprove()).toBe(1);
    expect(phone.commands.state.get('approver')).toEqual({ deviceId, value: true });

    await phone.account.app.put('/api/me/phone-signin', { mode: 'free', numberMatch: true });
    const laptop = freshCore(service);
    const asked = await laptop.ask<{ number: number; id: string }>({
      type: 'signInPhoneFree',
      server: service.url,
      email: phone.account.email,
    });
    const listed = await phone.ask<{ id: string }[]>({ type: 'pendingApprovals' });
    expect(listed.map((entry) => entry.id)).toEqual([asked.id]);
    await expect(
      errorOf(phone, { type: 'answerApproval', id: 'nope', approve: true }),
    ).resolves.toEqual({ status: 404, code: 'not_found' });
    await expect(
      phone.ask({ type: 'answerApproval', id: asked.id, approve: true, picked: asked.number }),
    ).resolves.toEqual({ ok: true });
    await expect(laptop.ask({ type: 'signInPhonePoll' })).resolves.toMatchObject({
      status: 'approved',
      state: { state: 'unlocked' },
    });

    await phone.ask({ type: 'removeDeviceUnlock' });
    expect(canApprove()).toBe(0);
    await phone.ask({ type: 'lock' });
    await expect(errorOf(phone, { type: 'pendingApprovals' })).resolves.toEqual({
      status: 423,
      code: 'locked',
    });
    await expect(phone.ask({ type: 'reportApprover' })).resolves.toEqual({ reported: false });
  });

  it('never reports on the desktop', async () => {
    const made = await lockedCore();
    await made.ask({ type: 'unlock', password });
    await expect(made.ask({ type: 'reportApprover' })).resolves.toEqual({ reported: false });
  });
});
