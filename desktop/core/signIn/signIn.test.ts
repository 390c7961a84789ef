import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ApiError } from '../../../web/core/api';
import { createAccountKeys, minKdf } from '../../../web/core/crypto';
import {
  answerPhoneRequest,
  listPhoneRequests,
  type PendingPhoneRequest,
} from '../../../web/core/phone';
import { newClient } from '../../../service/testing/accounts';
import { addDevice, type TestDevice } from '../../../service/testing/devices';
import {
  authenticatorCode,
  startTestService,
  type TestService,
} from '../../../service/testing/testService';
import { checkServer } from './checkServer';
import {
  freshCore,
  nodeFetch,
  password,
  passwordAccount,
  signInWithCode,
  type FreshCore,
  type PasswordAccount,
} from './testing';

let service: TestService;
let emails = 0;
const email = () => `signin${++emails}@example.com`;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

/** Every request the core sends, by method and path. */
function logged() {
  const sent: string[] = [];
  const fetch = (input: string, init: RequestInit = {}) => {
    sent.push(`${init.method ?? 'GET'} ${new URL(input).pathname}`);
    return nodeFetch(input, init);
  };
  return { sent, fetch };
}

const failure = async (made: FreshCore, message: Record<string, unknown>) => {
  const reply = await made.core.handle(message);
  return reply.ok ? reply : reply.error;
};

describe('checkServer', () => {
  it.each([
    ['', 'https://vault.example'],
    ['  ', 'https://vault.example'],
    ['https://other.example/some/path?q', 'https://other.example'],
    [' https://other.example:8443 ', 'https://other.example:8443'],
    ['http://localhost:9999', 'http://localhost:9999'],
    ['http://127.0.0.1:8080/', 'http://127.0.0.1:8080'],
    ['http://vault.example', 'bad_server'],
    ['http://127.0.0.2', 'bad_server'],
    ['http://localhost.example', 'bad_server'],
    ['ftp://vault.example', 'bad_server'],
    ['vault.example', 'bad_server'],
    [7, 'https://vault.example'],
  ])('%j gives %s', (given, expected) => {
    const check = () => checkServer(given, 'https://vault.example');
    if (expected === 'bad_server') expect(check).toThrow(new ApiError(400, 'bad_server'));
    else expect(check()).toBe(expected);
  });

  it('refuses a bad server before asking anything', async () => {
    const { sent, fetch } = logged();
    const made = freshCore(service, { fetch });
    await expect(
      failure(made, { type: 'signIn', server: 'http://vault.example', email: 'a@b.c', password }),
    ).resolves.toEqual({ status: 400, code: 'bad_server' });
    await expect(
      failure(made, { type: 'signInPhoneFree', server: 'gopher://x', email: 'a@b.c' }),
    ).resolves.toEqual({ status: 400, code: 'bad_server' });
    expect(sent).toEqual([]);
  });
});

describe('password sign-in', () => {
  it('goes through the code to an unlocked core with a new device, and ends the cookie session', async () => {
    const account = await passwordAccount(service, email());
    const { sent, fetch } = logged();
    const made = freshCore(service, { fetch });
    const code = await made.ask({
      type: 'signIn',
      server: '',
      email: ` ${account.email} `,
      password,
    });
    expect(code).toMatchObject({
      state: 'code',
      server: service.url,
      email: account.email,
      phone: false,
      free: false,
      asking: null,
    });
    await expect(failure(made, { type: 'signInPhone' })).resolves.toEqual({
      status: 409,
      code: 'no_phone',
    });
    const state = await made.ask({
      type: 'signInCode',
      code: ` ${authenticatorCode(account.totpSecret, service.now())} `,
    });
    service.advance(30_000);
    expect(state).toMatchObject({ state: 'unlocked', email: account.email, revealed: false });
    const stored = made.commands.state;
    expect(stored.get('account')).toMatchObject({ userId: account.id, email: account.email });
    expect(stored.get('server')).toBe(service.url);
    const device = stored.get('device') as { deviceId: string };
    const listed = await account.app.get<{ id: string; platform: string }[]>('/api/devices');
    expect(listed).toContainEqual(
      expect.objectContaining({ id: device.deviceId, platform: 'desktop' }),
    );
    expect(sent).toContain('POST /api/logout');
    // The tokens work; the sign-in cookie session is over.
    await expect(made.ask({ type: 'sync' })).resolves.toMatchObject({ state: 'unlocked' });
    await expect(failure(made, { type: 'signInCode', code: '123456' })).resolves.toEqual({
      status: 409,
      code: 'no_sign_in',
    });
  });

  it('keeps its sign-in cookie apart from the fetch it is given', async () => {
    const account = await passwordAccount(service, email());
    const cookies: (string | null)[] = [];
    const made = freshCore(service, {
      fetch: (input, init) => {
        cookies.push(new Headers(init.headers).get('cookie'));
        expect(init.credentials).not.toBe('include');
        return nodeFetch(input, init);
      },
    });
    await signInWithCode(service, made, account);
    expect(cookies.some((cookie) => cookie !== null)).toBe(true);
    await made.ask({ type: 'sync' });
    expect(cookies.at(-1)).toBeNull();
  });

  it.each([
    ['a wrong password', { password: 'not it' }, 401],
    ['an unknown e-mail', { email: 'nobody@example.com' }, 401],
  ])('answers the service code for %s and stays signed out', async (_, change, status) => {
    const account = await passwordAccount(service, email());
    const made = freshCore(service);
    const reply = await failure(made, {
      type: 'signIn',
      server: service.url,
      email: account.email,
      password,
      ...change,
    });
    expect(reply).toMatchObject({ status });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({ state: 'signed_out' });
  });

  it('answers the service code for a wrong code and keeps the code state', async () => {
    const account = await passwordAccount(service, email());
    const made = freshCore(service);
    await made.ask({ type: 'signIn', server: service.url, email: account.email, password });
    const reply = await failure(made, { type: 'signInCode', code: '000000' });
    expect(reply).toMatchObject({ status: 401 });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({ state: 'code' });
  });

  it('ends the half-made sign-up with "finish_signup"', async () => {
    const address = email();
    const { record, authKey } = await createAccountKeys(password, minKdf);
    await newClient(service).post('/api/signup', { email: address, authKey, record });
    const { sent, fetch } = logged();
    const made = freshCore(service, { fetch });
    await expect(
      failure(made, { type: 'signIn', server: service.url, email: address, password }),
    ).resolves.toEqual({ status: 409, code: 'finish_signup' });
    expect(sent.at(-1)).toBe('POST /api/logout');
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({ state: 'signed_out' });
  });

  it('drops the sign-in on cancelSignIn', async () => {
    const account = await passwordAccount(service, email());
    const made = freshCore(service);
    await made.ask({ type: 'signIn', server: service.url, email: account.email, password });
    await expect(made.ask({ type: 'cancelSignIn' })).resolves.toMatchObject({
      state: 'signed_out',
      server: service.url,
    });
  });
});

describe('the device of a second sign-in', () => {
  it('is reused; a revoked one is replaced', async () => {
    const account = await passwordAccount(service, email());
    const made = freshCore(service);
    await signInWithCode(service, made, account);
    const first = (made.commands.state.get('device') as { deviceId: string }).deviceId;
    await made.ask({ type: 'lock' });
    await signInWithCode(service, made, account);
    expect((made.commands.state.get('device') as { deviceId: string }).deviceId).toBe(first);

    await account.app.del(`/api/devices/${first}`);
    await signInWithCode(service, made, account);
    const third = (made.commands.state.get('device') as { deviceId: string }).deviceId;
    expect(third).not.toBe(first);
    await expect(made.ask({ type: 'sync' })).resolves.toMatchObject({ state: 'unlocked' });
  });

  it('of another account clears the cache and the PIN', async () => {
    const ann = await passwordAccount(service, email());
    const bob = await passwordAccount(service, email());
    const made = freshCore(service);
    await signInWithCode(service, made, ann);
    await made.ask({ type: 'setPin', pin: '123456' });
    await made.cacheStore.put('marker', 'ann');
    expect(made.commands.state.has('deviceUnlock')).toBe(true);
    await signInWithCode(service, made, bob);
    expect(made.commands.state.has('deviceUnlock')).toBe(false);
    expect(made.commands.callsOf('keystore_remove')).not.toHaveLength(0);
    await expect(made.cacheStore.get('marker')).resolves.toBeUndefined();
    expect(made.commands.state.get('account')).toMatchObject({ userId: bob.id });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({
      state: 'unlocked',
      email: bob.email,
      pin: false,
    });
  });

  it('of the same account keeps the PIN', async () => {
    const ann = await passwordAccount(service, email());
    const made = freshCore(service);
    await signInWithCode(service, made, ann);
    await made.ask({ type: 'setPin', pin: '123456' });
    await signInWithCode(service, made, ann);
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({ pin: true });
  });
});

describe('phone sign-ins', () => {
  let account: PasswordAccount;
  let phone: TestDevice;

  async function setUp(mode: 'code' | 'free') {
    account = await passwordAccount(service, email());
    phone = await addDevice(service, account, 'Phone', 'android');
    await account.app.put('/api/me/phone-signin', { mode, numberMatch: true });
  }

  async function waiting(): Promise<PendingPhoneRequest> {
    const requests = await listPhoneRequests(phone.http);
    expect(requests).toHaveLength(1);
    return requests[0]!;
  }

  const answer = async (approve: boolean, picked: number | null) =>
    answerPhoneRequest(phone.http, {
      self: phone.self,
      request: await waiting(),
      approve,
      picked,
      vmk: account.vmk,
    });

  it('confirms a password sign-in when the phone approves', async () => {
    await setUp('code');
    const made = freshCore(service);
    await expect(
      made.ask({ type: 'signIn', server: service.url, email: account.email, password }),
    ).resolves.toMatchObject({ state: 'code', phone: true });
    const asked = await made.ask<{ number: number; id: string }>({ type: 'signInPhone' });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({
      asking: { number: asked.number },
    });
    await expect(made.ask({ type: 'signInPhonePoll' })).resolves.toEqual({ status: 'pending' });
    await answer(true, asked.number);
    const done = await made.ask<{ status: string; state: unknown }>({ type: 'signInPhonePoll' });
    expect(done).toMatchObject({ status: 'approved', state: { state: 'unlocked' } });
    expect(made.commands.state.get('account')).toMatchObject({ userId: account.id });
  });

  it('keeps the code state when the phone denies', async () => {
    await setUp('code');
    const made = freshCore(service);
    await made.ask({ type: 'signIn', server: service.url, email: account.email, password });
    await made.ask({ type: 'signInPhone' });
    await answer(false, null);
    await expect(made.ask({ type: 'signInPhonePoll' })).resolves.toEqual({ status: 'denied' });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({
      state: 'code',
      asking: null,
    });
    await expect(failure(made, { type: 'signInPhonePoll' })).resolves.toEqual({
      status: 409,
      code: 'no_request',
    });
    // The code still finishes it.
    await made.ask({
      type: 'signInCode',
      code: authenticatorCode(account.totpSecret, service.now()),
    });
    service.advance(30_000);
  });

  it('signs in with the phone alone; the key comes sealed from the phone', async () => {
    await setUp('free');
    const made = freshCore(service);
    const asked = await made.ask<{ number: number; id: string }>({
      type: 'signInPhoneFree',
      server: service.url,
      email: account.email,
    });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({
      state: 'code',
      free: true,
      asking: { number: asked.number },
    });
    await answer(true, asked.number);
    const done = await made.ask({ type: 'signInPhonePoll' });
    expect(done).toMatchObject({ status: 'approved', state: { state: 'unlocked' } });
    await expect(made.ask({ type: 'sync' })).resolves.toMatchObject({ state: 'unlocked' });
  });

  it.each([
    ['denied', async () => answer(false, null)],
    ['expired', async () => service.advance(121_000)],
  ])('ends a phone-only sign-in that is %s', async (status, happen) => {
    await setUp('free');
    const made = freshCore(service);
    await made.ask({ type: 'signInPhoneFree', server: service.url, email: account.email });
    await happen();
    await expect(made.ask({ type: 'signInPhonePoll' })).resolves.toEqual({ status });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({ state: 'signed_out' });
  });

  it('cancels a phone-only sign-in at the service', async () => {
    await setUp('free');
    const made = freshCore(service);
    await made.ask({ type: 'signInPhoneFree', server: service.url, email: account.email });
    await expect(made.ask({ type: 'signInPhoneCancel' })).resolves.toMatchObject({
      state: 'signed_out',
    });
    await expect(listPhoneRequests(phone.http)).resolves.toEqual([]);
  });
});
