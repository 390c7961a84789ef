import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { ApiError, type ServiceClient } from '../api';
import {
  b64uEncode,
  createAccountKeys,
  createRecoveryKey,
  createTenantSigningKey,
  newBoxKeyPair,
  newRequestKey,
  openResealedVmk,
  randomKey,
  ready,
  recoveryWordsDigest,
  sealVmkForRecovery,
  type BoxKeyPair,
  type SignKeyPair,
} from '../crypto';
import { expectCryptoError, fastKdf, weak } from '../crypto/testing';
import type { LoadedTenant } from '../organisations/tenant';
import { answerRecoveryRequest } from './admin';
import { enrolRecovery, pollRecoveryAnswer } from './member';
import { pollForRecoveryKey, recoveryPollDelay } from './poll';
import { answerWithWords, recoveryWords, wordsMatch } from './words';

const expected = ['abandon', 'ability', 'zone', 'orange', 'turtle', 'wrist'];

describe('typed words', () => {
  it.each([
    ['abandon ability zone orange turtle wrist', true],
    ['ABANDON Ability ZONE orange Turtle WRIST', true],
    ['  abandon   ability\tzone  orange turtle   wrist  ', true],
    ['aban abil zone oran turt wris', true],
    ['abandonx abilityy zone orange turtle wrist', true],
    ['abandon ability zone orange turtle', false],
    ['abandon ability zone orange turtle wrist wrist', false],
    ['abandon ability zone orange turtle wrong', false],
    ['aba ability zone orange turtle wrist', false],
    ['', false],
  ])('%j matches: %s', (typed, match) => {
    expect(wordsMatch(expected, typed)).toBe(match);
  });
});

let organisation: SignKeyPair;
let tenant: LoadedTenant;
let admin: BoxKeyPair;
let recovery: BoxKeyPair;
beforeAll(async () => {
  await ready();
  organisation = (await createTenantSigningKey({})).keyPair;
  admin = await newBoxKeyPair();
  const made = await createRecoveryKey(organisation, 'org-1', {
    admin: await b64uEncode(admin.publicKey),
  });
  recovery = made.keyPair;
  const signPublicKey = await b64uEncode(organisation.publicKey);
  tenant = {
    tenantId: 'org-1',
    signPublicKey,
    keyChanged: false,
    pin: { signPublicKey, policy: null },
    recovery: { publicKey: made.publicKey, certificate: made.certificate },
    sealed: { sign: null, recovery: made.sealedFor.admin },
  };
});

function recordingHttp(answers: Record<string, unknown> = {}) {
  const sent: { method: string; path: string; body: unknown }[] = [];
  const http = {
    get: async (path: string) => answers[path],
    put: async (path: string, body: unknown) => (sent.push({ method: 'PUT', path, body }), {}),
    post: async (path: string, body: unknown) => (sent.push({ method: 'POST', path, body }), {}),
    del: async (path: string) => (sent.push({ method: 'DELETE', path, body: null }), {}),
  } as unknown as ServiceClient;
  return { http, sent };
}

describe('request words', () => {
  it('gives the same six words for the same key, others for another', async () => {
    const { publicKey } = await newRequestKey();
    const words = recoveryWords(publicKey);
    expect(words).toHaveLength(6);
    expect(recoveryWords(publicKey)).toEqual(words);
    expect(recoveryWords((await newRequestKey()).publicKey)).not.toEqual(words);
  });

  it('hashes the context and the key with an 8-byte BLAKE2b', () => {
    const zeroKey = 'A'.repeat(43);
    expect(Buffer.from(recoveryWordsDigest(zeroKey)).toString('hex')).toBe('aad150afe3231f4e');
  });

  it('refuses a key that is not 32 bytes', () => {
    expect(() => recoveryWords('AAAA')).toThrow(expect.objectContaining({ code: 'BAD_KEY' }));
  });
});

describe('enrolment', () => {
  it('seals the master key to the certified recovery key', async () => {
    const vmk = await randomKey();
    const { http, sent } = recordingHttp();
    await enrolRecovery(http, { vmk }, { tenant });
    expect(sent).toHaveLength(1);
    const body = sent[0]!.body as { recoveryPublicKey: string; sealedVmk: string };
    expect(body.recoveryPublicKey).toBe((tenant.recovery as { publicKey: string }).publicKey);
    const request = await newRequestKey();
    const resealed = await answerWithWords(
      body.sealedVmk,
      recovery,
      request.publicKey,
      recoveryWords(request.publicKey).join(' '),
    );
    expect(await openResealedVmk(resealed, request.keyPair)).toEqual(vmk);
  });

  it('refuses a recovery key the pinned organisation key did not certify', async () => {
    const other = (await createTenantSigningKey({})).keyPair;
    const forged = await createRecoveryKey(other, 'org-1', {});
    const { http, sent } = recordingHttp();
    const business = {
      tenant: {
        ...tenant,
        recovery: { publicKey: forged.publicKey, certificate: forged.certificate },
      },
    };
    await expectCryptoError(
      enrolRecovery(http, { vmk: await randomKey() }, business),
      'BAD_SIGNATURE',
    );
    expect(sent).toEqual([]);
  });

  it.each([
    ['no organisation', null],
    ['a changed organisation key', { tenant: { keyChanged: true } }],
    ['no recovery key', { tenant: { recovery: null } }],
  ])('with %s fails with "no_recovery_key"', async (_, change) => {
    const business = change ? { tenant: { ...tenant, ...change.tenant } } : null;
    const { http, sent } = recordingHttp();
    await expect(enrolRecovery(http, { vmk: await randomKey() }, business)).rejects.toMatchObject({
      status: 409,
      code: 'no_recovery_key',
    });
    expect(sent).toEqual([]);
  });
});

describe('answering a request', () => {
  async function request() {
    const vmk = await randomKey();
    const sealedVmk = await sealVmkForRecovery(vmk, {
      tenantPublicKey: tenant.pin.signPublicKey,
      tenantId: tenant.tenantId,
      recoveryPublicKey: (tenant.recovery as { publicKey: string }).publicKey,
      certificate: (tenant.recovery as { certificate: string }).certificate,
    });
    const key = await newRequestKey();
    return {
      vmk,
      key,
      request: { id: 'r 1', sealedVmk, requestPublicKey: key.publicKey },
      words: recoveryWords(key.publicKey),
    };
  }

  it('re-seals the master key to the request key when the words match', async () => {
    const { vmk, key, request: req, words } = await request();
    const { http, sent } = recordingHttp();
    const typed = words.map((word) => word.slice(0, 4).toUpperCase()).join('  ');
    await answerRecoveryRequest(http, { keyPair: admin }, { tenant }, req, typed);
    expect(sent[0]!.path).toBe('/api/tenant/recovery/requests/r%201/answer');
    const { resealedVmk } = sent[0]!.body as { resealedVmk: string };
    expect(await openResealedVmk(resealedVmk, key.keyPair)).toEqual(vmk);
  });

  const badCertificate = () => ({
    ...tenant,
    recovery: { ...(tenant.recovery as object), certificate: tenant.pin.signPublicKey + 'AAAA' },
  });
  const otherCopy = async () => {
    const made = await createRecoveryKey(organisation, 'org-1', {
      admin: await b64uEncode(admin.publicKey),
    });
    return { ...tenant, sealed: { recovery: made.sealedFor.admin } };
  };

  it.each([
    ['words that differ, before any key check', 'wrong', badCertificate, 'CODE_MISMATCH'],
    ['a certificate that does not verify', 'right', badCertificate, 'BAD_SIGNATURE'],
    ['a sealed copy of another key', 'right', otherCopy, 'KEY_MISMATCH'],
  ] as const)('stops with %s and sends nothing', async (_, words, makeTenant, code) => {
    const { request: req, words: right } = await request();
    const typed = words === 'right' ? right.join(' ') : 'abandon '.repeat(6);
    const { http, sent } = recordingHttp();
    await expectCryptoError(
      answerRecoveryRequest(http, { keyPair: admin }, { tenant: await makeTenant() }, req, typed),
      code,
    );
    expect(sent).toEqual([]);
  });

  it('refuses a request the member has not keyed', async () => {
    const { request: req } = await request();
    const { http } = recordingHttp();
    await expect(
      answerRecoveryRequest(
        http,
        { keyPair: admin },
        { tenant },
        { ...req, requestPublicKey: null },
        '',
      ),
    ).rejects.toMatchObject({ code: 'not_keyed' });
  });
});

describe('the member side of the answer', () => {
  it('opens the master key and checks it against the account; another key is refused', async () => {
    const account = await createAccountKeys('correct horse', fastKdf, weak);
    const key = await newRequestKey();
    const sealedVmk = await sealVmkForRecovery(account.session.vmk, {
      tenantPublicKey: tenant.pin.signPublicKey,
      tenantId: tenant.tenantId,
      recoveryPublicKey: (tenant.recovery as { publicKey: string }).publicKey,
      certificate: (tenant.recovery as { certificate: string }).certificate,
    });
    const words = recoveryWords(key.publicKey).join(' ');
    const resealedVmk = await answerWithWords(sealedVmk, recovery, key.publicKey, words);
    const path = '/api/recovery/r/t/answer';
    const answer = (record: unknown) =>
      recordingHttp({ [path]: { state: 'answered', resealedVmk, record } }).http;
    expect(await pollRecoveryAnswer(answer(account.record), 't', key)).toEqual(account.session.vmk);
    const other = await createAccountKeys('another one', fastKdf, weak);
    await expect(pollRecoveryAnswer(answer(other.record), 't', key)).rejects.toMatchObject({
      name: 'CryptoError',
    });
    const waiting = recordingHttp({ [path]: { state: 'keyed' } }).http;
    expect(await pollRecoveryAnswer(waiting, 't', key)).toBeNull();
  });
});

describe('poll delays', () => {
  it.each([
    [0, undefined, 5_000],
    [1, new ApiError(429, 'rate_limited'), 60_000],
    [1, new ApiError(0, 'offline'), 10_000],
    [2, new ApiError(500, 'http_500'), 20_000],
    [3, new ApiError(0, 'offline'), 40_000],
    [4, new ApiError(0, 'offline'), 60_000],
    [9, new ApiError(0, 'offline'), 60_000],
    [1, new ApiError(404, 'not_found'), null],
  ])('after %s failures and %s waits %s', (failures, error, delay) => {
    expect(recoveryPollDelay(failures, error)).toBe(delay);
  });

  afterEach(() => vi.useRealTimers());

  async function pollTimes(answers: (() => unknown)[], runMs: number) {
    vi.useFakeTimers();
    const start = Date.now();
    const times: number[] = [];
    const events: string[] = [];
    const http = {
      get: async () => {
        times.push(Date.now() - start);
        const next = answers.shift();
        if (!next) return { state: 'keyed' };
        return next();
      },
    } as unknown as ServiceClient;
    const stop = pollForRecoveryKey(
      http,
      't',
      { keyPair: admin },
      {
        onKey: () => events.push('key'),
        onWaiting: () => events.push('waiting'),
        onFailure: (error, stopped) =>
          events.push(`${(error as { code?: string }).code}${stopped ? ' stopped' : ''}`),
      },
    );
    await vi.advanceTimersByTimeAsync(runMs);
    stop();
    return { times, events };
  }

  const fail = (status: number, code: string) => () => {
    throw new ApiError(status, code);
  };

  it('polls at once, then every 5 s', async () => {
    const { times } = await pollTimes([], 12_000);
    expect(times).toEqual([0, 5_000, 10_000]);
  });

  it('waits 60 s after a 429', async () => {
    const { times } = await pollTimes([fail(429, 'rate_limited')], 70_000);
    expect(times).toEqual([0, 60_000, 65_000, 70_000]);
  });

  it('waits 10, 20 and 40 s after failures in a row, then 5 s once one passes', async () => {
    const offline = fail(0, 'offline');
    const { times, events } = await pollTimes([offline, offline, offline], 80_000);
    expect(times).toEqual([0, 10_000, 30_000, 70_000, 75_000, 80_000]);
    expect(events.slice(0, 4)).toEqual(['offline', 'offline', 'offline', 'waiting']);
  });

  it.each([
    ['a 404', fail(404, 'not_found'), 'not_found stopped'],
    [
      'a master key that does not open',
      () => ({ state: 'answered', resealedVmk: 'v1.AAAA', record: {} }),
      'UNWRAP_FAILED stopped',
    ],
  ])('stops on %s', async (_, answer, event) => {
    const { times, events } = await pollTimes([answer], 120_000);
    expect(times).toEqual([0]);
    expect(events).toEqual([event]);
  });

  it('changes nothing once stopped', async () => {
    vi.useFakeTimers();
    const events: string[] = [];
    let release: (value: unknown) => void = () => undefined;
    const http = {
      get: () => new Promise((resolve) => (release = resolve)),
    } as unknown as ServiceClient;
    const stop = pollForRecoveryKey(
      http,
      't',
      { keyPair: admin },
      {
        onKey: () => events.push('key'),
        onWaiting: () => events.push('waiting'),
        onFailure: () => events.push('failure'),
      },
    );
    stop();
    release({ state: 'keyed' });
    await vi.advanceTimersByTimeAsync(30_000);
    expect(events).toEqual([]);
  });
});
