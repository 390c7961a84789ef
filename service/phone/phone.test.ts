import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createHttp, type CookieClient } from '../../web/core/api';
import {
  newSignKeyPair,
  signDetached,
  SIGNATURE_CONTEXTS,
  b64uDecode,
} from '../../web/core/crypto';
import {
  answerPhoneRequest,
  cancelPhoneSignIn,
  cancelPhoneUnlock,
  listPhoneRequests,
  openPhoneSealed,
  pollPhoneSignIn,
  startPhoneFreeSignIn,
  startPhoneSignIn,
  startPhoneUnlock,
  waitPhoneUnlock,
  type PendingPhoneRequest,
} from '../../web/core/phone';
import { failureOf, newClient } from '../testing/accounts';
import { accountWithKeys, addDevice, type TestAccount, type TestDevice } from '../testing/devices';
import { startTestService, type TestService } from '../testing/testService';

let service: TestService;
let ann: TestAccount;
let phone: TestDevice;
beforeEach(async () => {
  service = await startTestService();
  ann = await accountWithKeys(service, 'ann@example.com');
  phone = await addDevice(service, ann, 'Phone', 'android');
});
afterEach(() => service.close());

const setMode = (mode: string, numberMatch = true) =>
  ann.app.put('/api/me/phone-signin', { mode, numberMatch });

/** A new browser that has typed Ann's password and waits at the second factor. */
async function atSecondFactor(): Promise<CookieClient> {
  const browser = newClient(service);
  const step = await browser.post<{ phone: boolean }>('/api/login', {
    email: ann.email,
    authKey: ann.authKey,
  });
  expect(step.phone).toBe(true);
  return browser;
}

/** The phone's view of the one waiting request. */
async function waiting(): Promise<PendingPhoneRequest> {
  const requests = await listPhoneRequests(phone.http);
  expect(requests).toHaveLength(1);
  return requests[0]!;
}

const approve = (request: PendingPhoneRequest, picked?: number | null, vmk = ann.vmk) =>
  answerPhoneRequest(phone.http, { self: phone.self, request, approve: true, picked, vmk });

describe('phone sign-in as the second factor', () => {
  beforeEach(() => setMode('code'));

  it('signs the browser in once the phone approves with the matching number; no key travels', async () => {
    const browser = await atSecondFactor();
    const request = await startPhoneSignIn(browser, { platform: 'web', name: 'New browser' });
    expect(request).toEqual({
      id: expect.any(String),
      number: expect.any(Number),
      expiresAt: service.now() + 120_000,
      requestPublicKey: expect.any(String),
    });
    expect(request).not.toHaveProperty('keyPair');

    const shown = await waiting();
    expect(shown).toMatchObject({
      id: request.id,
      requestPublicKey: request.requestPublicKey,
      passwordFree: false,
      platform: 'web',
      name: 'New browser',
    });
    expect(shown.numbers).toContain(request.number);
    await approve(shown, request.number, undefined);

    const status = await pollPhoneSignIn(browser, request);
    expect(status).toEqual({
      status: 'approved',
      me: expect.objectContaining({ id: ann.id, email: ann.email }),
    });
    expect(status).not.toHaveProperty('sealedVmk');
    await expect(browser.get('/api/me')).resolves.toMatchObject({ id: ann.id });
    const log = await browser.get<{ action: string; detail: object }[]>('/api/audit');
    expect(log[0]).toMatchObject({ action: 'login', detail: { method: 'phone' } });
    expect(await listPhoneRequests(phone.http)).toEqual([]);
  });

  it('asks for no number when the account turned matching off', async () => {
    await setMode('code', false);
    const browser = await atSecondFactor();
    const request = await startPhoneSignIn(browser, { platform: 'web', name: 'New browser' });
    expect(request.number).toBeNull();
    await approve(await waiting());
    expect(await pollPhoneSignIn(browser, request)).toMatchObject({ status: 'approved' });
  });

  it('ends as denied when the phone says no, or when it picks the wrong number', async () => {
    for (const answer of ['deny', 'wrong number'] as const) {
      const browser = await atSecondFactor();
      const request = await startPhoneSignIn(browser, { platform: 'web', name: 'New browser' });
      const shown = await waiting();
      if (answer === 'deny')
        await answerPhoneRequest(phone.http, { self: phone.self, request: shown, approve: false });
      else
        expect(
          await failureOf(
            approve(
              shown,
              (shown.numbers as number[]).find((n) => n !== request.number),
            ),
          ),
        ).toMatchObject({ status: 409, code: 'wrong_number' });
      expect(await pollPhoneSignIn(browser, request)).toEqual({ status: 'denied' });
      expect(await failureOf(browser.get('/api/me'))).toMatchObject({ status: 401 });
      expect(await failureOf(approve(shown, request.number))).toMatchObject({
        status: 409,
        code: 'not_open',
      });
    }
  });

  it('ends as expired when nobody answers in time, and as cancelled when the browser gives up', async () => {
    const browser = await atSecondFactor();
    const late = await startPhoneSignIn(browser, { platform: 'web', name: 'New browser' });
    service.advance(120_000);
    expect(await pollPhoneSignIn(browser, late)).toEqual({ status: 'expired' });
    expect(await listPhoneRequests(phone.http)).toEqual([]);

    const given = await startPhoneSignIn(browser, { platform: 'web', name: 'New browser' });
    await cancelPhoneSignIn(browser, given);
    expect(await pollPhoneSignIn(browser, given)).toEqual({ status: 'cancelled' });
  });

  it('belongs to the browser that asked, and needs a signature from a certified device of the account', async () => {
    const browser = await atSecondFactor();
    const request = await startPhoneSignIn(browser, { platform: 'web', name: 'New browser' });
    expect(await failureOf(pollPhoneSignIn(await atSecondFactor(), request))).toMatchObject({
      status: 404,
    });
    expect(
      await failureOf(pollPhoneSignIn(createHttp({ base: service.url }), request)),
    ).toMatchObject({ status: 404 });

    const shown = await waiting();
    const stranger = await newSignKeyPair();
    const forged = await signDetached(
      stranger.privateKey,
      SIGNATURE_CONTEXTS.phoneApproval,
      phone.self.deviceId,
      shown.id,
      await b64uDecode(shown.requestPublicKey),
    );
    const refused = phone.http.post(`/api/login/phone-requests/${shown.id}/approve`, {
      signature: forged,
      picked: request.number,
    });
    expect(await failureOf(refused)).toMatchObject({ status: 403, code: 'bad_signature' });

    const bo = await accountWithKeys(service, 'bo@example.com');
    const boPhone = await addDevice(service, bo, 'Bo phone');
    expect(await listPhoneRequests(boPhone.http)).toEqual([]);
    expect(
      await failureOf(
        answerPhoneRequest(boPhone.http, {
          self: boPhone.self,
          request: shown,
          approve: true,
          picked: request.number,
        }),
      ),
    ).toMatchObject({ status: 404 });
    // The refusals above left the request open for the account's own phone.
    await approve(shown, request.number);
    expect(await pollPhoneSignIn(browser, request)).toMatchObject({ status: 'approved' });
  });

  it('is refused while phone sign-in is off, and without a password first', async () => {
    await setMode('off');
    const browser = newClient(service);
    await browser.post('/api/login', { email: ann.email, authKey: ann.authKey });
    expect(
      await failureOf(startPhoneSignIn(browser, { platform: 'web', name: 'x' })),
    ).toMatchObject({ status: 403, code: 'phone_signin_off' });
    expect(
      await failureOf(startPhoneSignIn(newClient(service), { platform: 'web', name: 'x' })),
    ).toMatchObject({ status: 401 });
  });
});

describe('password-free phone sign-in', () => {
  beforeEach(() => setMode('free'));

  it('hands the master key, sealed to the request, and a session to the browser that asked', async () => {
    const browser = newClient(service);
    const request = await startPhoneFreeSignIn(browser, {
      email: ann.email,
      platform: 'web',
      name: 'Borrowed laptop',
    });
    expect(request).toMatchObject({ free: true, number: expect.any(Number) });
    const shown = await waiting();
    expect(shown).toMatchObject({ passwordFree: true, name: 'Borrowed laptop' });
    await expect(
      answerPhoneRequest(phone.http, {
        self: phone.self,
        request: shown,
        approve: true,
        picked: request.number,
      }),
    ).rejects.toThrow('A password-free sign-in needs the vault key');
    await approve(shown, request.number);

    const status = await pollPhoneSignIn(browser, request);
    expect(status).toMatchObject({ status: 'approved', me: { id: ann.id } });
    expect(await openPhoneSealed(request, status.sealedVmk as string)).toEqual(ann.vmk);
    await expect(browser.get('/api/me')).resolves.toMatchObject({ id: ann.id });
    const log = await browser.get<{ action: string; detail: object }[]>('/api/audit');
    expect(log[0]).toMatchObject({ action: 'login', detail: { method: 'phone' } });
  });

  it('never reaches a phone for an e-mail without an account or without the mode, and looks the same', async () => {
    const browser = newClient(service);
    await setMode('code');
    for (const email of ['nobody@example.com', ann.email]) {
      const request = await startPhoneFreeSignIn(browser, { email, platform: 'web', name: 'x' });
      expect(request).toMatchObject({
        id: expect.any(String),
        number: expect.any(Number),
        expiresAt: expect.any(Number),
      });
      expect(await listPhoneRequests(phone.http)).toEqual([]);
      service.advance(120_000);
      expect(await pollPhoneSignIn(browser, request)).toEqual({ status: 'expired' });
    }
  });

  it('denies on the wrong number, and expires', async () => {
    const browser = newClient(service);
    const request = await startPhoneFreeSignIn(browser, {
      email: ann.email,
      platform: 'web',
      name: 'x',
    });
    const shown = await waiting();
    expect(await failureOf(approve(shown, undefined))).toMatchObject({
      status: 409,
      code: 'wrong_number',
    });
    expect(await pollPhoneSignIn(browser, request)).toEqual({ status: 'denied' });

    const late = await startPhoneFreeSignIn(browser, {
      email: ann.email,
      platform: 'web',
      name: 'x',
    });
    service.advance(120_000);
    expect(await pollPhoneSignIn(browser, late)).toEqual({ status: 'expired' });
  });
});

describe('phone unlock', () => {
  let desktop: TestDevice;
  beforeEach(async () => {
    await setMode('code');
    desktop = await addDevice(service, ann, 'Desktop');
  });

  /** A locked desktop asks on a client without cookies, proving itself with its refresh token. */
  const startFromDesktop = () =>
    startPhoneUnlock(createHttp({ base: service.url }), {
      platform: 'linux',
      name: 'Desktop',
      who: { deviceId: desktop.self.deviceId, refreshToken: desktop.tokens.refreshToken },
    });

  it('gives the locked device the master key once the phone approves', async () => {
    const request = await startFromDesktop();
    const shown = await waiting();
    expect(shown).toMatchObject({
      id: request.id,
      passwordFree: true,
      purpose: 'unlock',
      numbers: null,
    });
    // The locked device itself is not asked.
    expect(await listPhoneRequests(desktop.http)).toEqual([]);
    await approve(shown);
    expect(await waitPhoneUnlock(createHttp({ base: service.url }), request)).toEqual({
      status: 'approved',
      vmk: ann.vmk,
    });
  });

  it('unlocks the App by its cookie session', async () => {
    const request = await startPhoneUnlock(ann.app, { platform: 'web', name: 'Browser' });
    await approve(await waiting());
    expect(await waitPhoneUnlock(ann.app, request)).toEqual({ status: 'approved', vmk: ann.vmk });
  });

  it('ends as denied, expired or cancelled', async () => {
    const plain = createHttp({ base: service.url });
    const denied = await startFromDesktop();
    await answerPhoneRequest(phone.http, {
      self: phone.self,
      request: await waiting(),
      approve: false,
    });
    expect(await waitPhoneUnlock(plain, denied)).toEqual({ status: 'denied' });

    const late = await startFromDesktop();
    service.advance(120_000);
    expect(await waitPhoneUnlock(plain, late)).toEqual({ status: 'expired' });

    const given = await startFromDesktop();
    await cancelPhoneUnlock(plain, given);
    expect(await waitPhoneUnlock(plain, given)).toEqual({ status: 'cancelled' });
  });

  it("refuses a wrong refresh token, another device's poll and a revoked device", async () => {
    const plain = createHttp({ base: service.url });
    const wrong = startPhoneUnlock(plain, {
      platform: 'linux',
      name: 'x',
      who: { deviceId: desktop.self.deviceId, refreshToken: phone.tokens.refreshToken },
    });
    expect(await failureOf(wrong)).toMatchObject({ status: 401, code: 'not_signed_in' });
    const request = await startFromDesktop();
    const asPhone = {
      ...request,
      who: { deviceId: phone.self.deviceId, refreshToken: phone.tokens.refreshToken },
    };
    expect(await failureOf(waitPhoneUnlock(plain, asPhone))).toMatchObject({ status: 404 });
    await ann.app.del(`/api/devices/${desktop.self.deviceId}`);
    expect(await failureOf(startFromDesktop())).toMatchObject({
      status: 401,
      code: 'device_revoked',
    });
  });
});

describe('after repeated denials', { timeout: 30_000 }, () => {
  beforeEach(() => setMode('free'));

  const deny = async () => {
    const browser = await atSecondFactor();
    await startPhoneSignIn(browser, { platform: 'web', name: 'New browser' });
    await answerPhoneRequest(phone.http, {
      self: phone.self,
      request: await waiting(),
      approve: false,
    });
  };

  it('pauses phone requests for ten minutes after three were turned down', async () => {
    for (let i = 0; i < 3; i++) await deny();
    const browser = await atSecondFactor();
    const paused = { status: 429, code: 'paused' };
    expect(
      await failureOf(startPhoneSignIn(browser, { platform: 'web', name: 'New browser' })),
    ).toMatchObject(paused);
    expect(
      await failureOf(startPhoneUnlock(ann.app, { platform: 'web', name: 'Browser' })),
    ).toMatchObject(paused);
    // Password-free requests look the same as ever but reach no phone.
    await startPhoneFreeSignIn(newClient(service), {
      email: ann.email,
      platform: 'web',
      name: 'x',
    });
    expect(await listPhoneRequests(phone.http)).toEqual([]);

    service.advance(10 * 60_000);
    await expect(
      startPhoneSignIn(await atSecondFactor(), { platform: 'web', name: 'New browser' }),
    ).resolves.toMatchObject({ id: expect.any(String) });
  });

  it('counts only denials close together, and an approval starts the count again', async () => {
    await deny();
    await deny();
    service.advance(10 * 60_000);
    await deny();
    await deny();
    const browser = await atSecondFactor();
    const request = await startPhoneSignIn(browser, { platform: 'web', name: 'New browser' });
    await approve(await waiting(), request.number, undefined);
    await deny();
    await deny();
    await expect(
      startPhoneSignIn(await atSecondFactor(), { platform: 'web', name: 'New browser' }),
    ).resolves.toMatchObject({ id: expect.any(String) });
  });
});
