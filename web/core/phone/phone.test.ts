import { beforeAll, describe, expect, it } from 'vitest';
import type { ServiceClient } from '../api';
import {
  b64uEncode,
  newBoxKeyPair,
  newDeviceKeys,
  openSealed,
  randomKey,
  sealToPublicKey,
  type BoxKeyPair,
  type DeviceKeys,
} from '../crypto';
import { answerPhoneRequest } from './approve';
import { phoneRequestPath, pollPhoneSignIn } from './signIn';
import { startPhoneUnlock, waitPhoneUnlock } from './unlock';
import { waitWhilePending, type PhoneStatus } from './waiting';

/** A service client that records posts and answers them from `answer`. */
function recorder(answer: (path: string, body: unknown) => unknown = () => ({})) {
  const sent: { path: string; body: unknown }[] = [];
  const http = {
    post: async (path: string, body: unknown) => {
      sent.push({ path, body });
      return answer(path, body);
    },
    get: async (path: string) => {
      sent.push({ path, body: undefined });
      return answer(path, undefined);
    },
  } as unknown as ServiceClient;
  return { http, sent };
}

/** A clock that only the fake sleep moves. */
function fakeTime() {
  let time = 1_000_000;
  const sleeps: number[] = [];
  return {
    now: () => time,
    sleep: async (ms: number) => {
      sleeps.push(ms);
      time += ms;
    },
    sleeps,
  };
}

let device: DeviceKeys;
let requestPair: BoxKeyPair;
let requestPublicKey: string;
beforeAll(async () => {
  device = await newDeviceKeys();
  requestPair = await newBoxKeyPair();
  requestPublicKey = await b64uEncode(requestPair.publicKey);
});

describe('waiting for the phone', () => {
  it('reads every 2 s and gives up as expired after 125 s of "pending"', async () => {
    const time = fakeTime();
    let reads = 0;
    const result = await waitWhilePending(async () => (reads++, { status: 'pending' }), time);
    expect(result).toEqual({ status: 'expired' });
    expect(reads).toBe(63);
    expect(new Set(time.sleeps)).toEqual(new Set([2000]));
  });

  it('answers the first status other than "pending" as the service sent it', async () => {
    const answers: PhoneStatus[] = [
      { status: 'pending' },
      { status: 'approved', me: { id: 'u1' } },
    ];
    expect(await waitWhilePending(async () => answers.shift()!, fakeTime())).toEqual({
      status: 'approved',
      me: { id: 'u1' },
    });
  });

  it('ends at once as cancelled when aborted during a wait, or before reading', async () => {
    const controller = new AbortController();
    let reads = 0;
    const waiting = waitWhilePending(async () => (reads++, { status: 'pending' }), {
      signal: controller.signal,
      sleep: (_, signal) =>
        new Promise((resolve) => signal!.addEventListener('abort', () => resolve())),
    });
    await Promise.resolve();
    controller.abort();
    expect(await waiting).toEqual({ status: 'cancelled' });
    expect(reads).toBe(1);
    expect(
      await waitWhilePending(async () => (reads++, { status: 'pending' }), {
        signal: controller.signal,
      }),
    ).toEqual({ status: 'cancelled' });
    expect(reads).toBe(1);
  });

  it('reads a sign-in at its own path, password-free ones apart', async () => {
    const { http, sent } = recorder(() => ({ status: 'denied' }));
    await pollPhoneSignIn(http, { id: 'r/1', number: 12, expiresAt: 0, requestPublicKey });
    await pollPhoneSignIn(http, {
      id: 'r2',
      number: 12,
      expiresAt: 0,
      requestPublicKey,
      free: true,
    });
    expect(sent.map((request) => request.path)).toEqual([
      '/api/login/phone/r%2F1',
      '/api/login/phone-free/r2',
    ]);
    expect(phoneRequestPath({ id: 'r3' })).toBe('/api/login/phone/r3');
  });
});

describe('answering a phone request', () => {
  const self = () => ({ deviceId: 'phone-1', device });

  it.each([
    ['password-free without a picked number', true, undefined, ['signature', 'sealedVmk']],
    ['password-free with a picked number', true, 42, ['signature', 'picked', 'sealedVmk']],
    ['second factor with a picked number', false, 42, ['signature', 'picked']],
    ['second factor without one', false, null, ['signature']],
  ])('approves %s', async (_, passwordFree, picked, members) => {
    const vmk = await randomKey();
    const { http, sent } = recorder();
    const request = { id: 'req-1', requestPublicKey, passwordFree };
    await answerPhoneRequest(http, { self: self(), request, approve: true, picked, vmk });
    expect(sent.map((request) => request.path)).toEqual([
      '/api/login/phone-requests/req-1/approve',
    ]);
    const body = sent[0]!.body as Record<string, string>;
    expect(Object.keys(body)).toEqual(members);
    if (picked !== undefined && picked !== null) expect(body.picked).toBe(picked);
    if (passwordFree) expect(await openSealed(body.sealedVmk!, requestPair)).toEqual(vmk);
  });

  it('denies with an empty body', async () => {
    const { http, sent } = recorder();
    await answerPhoneRequest(http, {
      self: self(),
      request: { id: 'req-1', requestPublicKey, passwordFree: true },
      approve: false,
    });
    expect(sent).toEqual([{ path: '/api/login/phone-requests/req-1/deny', body: {} }]);
  });
});

describe('phone unlock', () => {
  it('sends who it is with the start and every poll, and opens the approved key', async () => {
    const vmk = await randomKey();
    let polls = 0;
    // Read by the fake service after the start has assigned it.
    // eslint-disable-next-line prefer-const
    let request!: Awaited<ReturnType<typeof startPhoneUnlock>>;
    const { http, sent } = recorder(async (path) => {
      if (path === '/api/unlock/phone') return { id: 'u-1', expiresAt: 5 };
      if (++polls < 2) return { status: 'pending' };
      return {
        status: 'approved',
        sealedVmk: await sealToPublicKey(request.requestPublicKey, vmk),
      };
    });
    const who = { deviceId: 'desk-1', refreshToken: 'r' };
    request = await startPhoneUnlock(http, { platform: 'linux', name: 'Desk', who });
    expect(sent[0]).toEqual({
      path: '/api/unlock/phone',
      body: { requestPublicKey: request.requestPublicKey, platform: 'linux', name: 'Desk', ...who },
    });
    expect(await waitPhoneUnlock(http, request, fakeTime())).toEqual({ status: 'approved', vmk });
    expect(sent.slice(1)).toEqual([
      { path: '/api/unlock/phone/u-1/poll', body: who },
      { path: '/api/unlock/phone/u-1/poll', body: who },
    ]);
  });
});
