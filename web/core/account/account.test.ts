import { beforeAll, describe, expect, it } from 'vitest';
import { ApiError, type ServiceClient } from '../api';
import {
  createAccountKeys,
  deriveLoginKeys,
  minKdf,
  sealToPublicKey,
  unlockAccount,
  type AccountRecord,
  type Bytes,
} from '../crypto';
import { startPhoneFreeSignIn } from '../phone';
import {
  cancelDeletion,
  changeMasterPassword,
  confirmSignUpTotp,
  fetchMe,
  finishPhoneSignIn,
  getInvitation,
  openWithVmk,
  requestDeletion,
  signOutSession,
  signUp,
  startSignIn,
  submitSignInCode,
  unlockWithPassword,
  VaultPasswordError,
  type AccountInfo,
  type Session,
} from '.';

interface Sent {
  method: string;
  path: string;
  body: unknown;
}

/** A service client that records each request and answers it from `answer` (a thrown ApiError fails it). */
function fakeService(answer: (request: Sent) => unknown) {
  const sent: Sent[] = [];
  const call = (method: string) => async (path: string, body?: unknown) => {
    const request = { method, path, body };
    sent.push(request);
    return answer(request);
  };
  const http = { get: call('GET'), post: call('POST'), del: call('DELETE') };
  return { http: http as unknown as ServiceClient, sent };
}

const PASSWORD = 'correct horse battery';
let record: AccountRecord;
let vmk: Bytes;
let info: AccountInfo;

beforeAll(async () => {
  const created = await createAccountKeys(PASSWORD, minKdf);
  record = created.record;
  vmk = created.session.vmk;
  info = {
    id: 'u1',
    email: 'ann@example.com',
    role: 'admin',
    record,
    suspended: false,
    phoneSignin: { mode: 'off' },
  };
});

const me = (session: Session) => session.me;

describe('sign-up', () => {
  it.each([
    ['a plain sign-up', {}, ['email', 'authKey', 'record']],
    ['an invitation', { inviteToken: 't1' }, ['email', 'authKey', 'record', 'inviteToken']],
    [
      'an emergency sign-up',
      { emergencyCode: 'c1', fingerprints: ['f'] },
      ['email', 'authKey', 'record', 'emergencyCode', 'fingerprints'],
    ],
    [
      'an invitation, which wins over an emergency code',
      { inviteToken: 't1', emergencyCode: 'c1' },
      ['email', 'authKey', 'record', 'inviteToken'],
    ],
  ])('sends the members of %s', async (_, extra, members) => {
    const { http, sent } = fakeService(() => ({ totpSecret: 'S', otpauthUri: 'otpauth://x' }));
    const result = await signUp(http, {
      email: 'ann@example.com',
      password: PASSWORD,
      kdf: minKdf,
      ...extra,
    });
    expect(sent[0]!.path).toBe('/api/signup');
    expect(Object.keys(sent[0]!.body as object)).toEqual(members);
    expect(result).toMatchObject({ totpSecret: 'S', otpauthUri: 'otpauth://x' });
    // The record sent opens with the password and holds the keys handed back.
    const { record: sentRecord } = sent[0]!.body as { record: AccountRecord };
    const { kek } = await deriveLoginKeys(PASSWORD, sentRecord.kdf);
    expect((await unlockAccount(kek, sentRecord)).vmk).toEqual(result.keys.vmk);
  });

  it('confirms the authenticator and builds the session from the answer and the new keys', async () => {
    const keys = await unlockAccount((await deriveLoginKeys(PASSWORD, record.kdf)).kek, record);
    const { http, sent } = fakeService(() => info);
    const session = await confirmSignUpTotp(
      http,
      { totpSecret: 'S', otpauthUri: '', keys },
      '123456',
    );
    expect(sent).toEqual([{ method: 'POST', path: '/api/signup/totp', body: { code: '123456' } }]);
    expect(me(session)).toEqual({
      id: 'u1',
      email: 'ann@example.com',
      role: 'admin',
      record,
      signPublicKey: null,
      deletionDueAt: null,
    });
    expect(session.vmk).toEqual(vmk);
  });
});

describe('sign-in', () => {
  const loginService = (login: unknown, after: unknown = info) =>
    fakeService(({ path }) =>
      path === '/api/prelogin' ? { kdf: record.kdf } : path === '/api/login' ? login : after,
    );

  it.each([
    [
      'the set-up when the service asks for it',
      { needTotpSetup: true, totpSecret: 'S', otpauthUri: 'otpauth://x' },
      { step: 'totp_setup', totpSecret: 'S', otpauthUri: 'otpauth://x' },
      '/api/signup/totp',
    ],
    [
      'the code step with its three flags',
      { needTotpSetup: false, passkey: true, phone: false, phoneRequired: true },
      { step: 'totp', passkey: true, phone: false, phoneRequired: true },
      '/api/login/totp',
    ],
    [
      'the code step with absent flags as false',
      {},
      { step: 'totp', passkey: false, phone: false, phoneRequired: false },
      '/api/login/totp',
    ],
  ])('moves to %s, and sends the code there', async (_, login, expected, codePath) => {
    const { http, sent } = loginService(login);
    const step = await startSignIn(http, 'ann@example.com', PASSWORD);
    expect(step).toMatchObject(expected);
    const { authKey } = await deriveLoginKeys(PASSWORD, record.kdf);
    expect(sent.map(({ path, body }) => [path, body])).toEqual([
      ['/api/prelogin', { email: 'ann@example.com' }],
      ['/api/login', { email: 'ann@example.com', authKey }],
    ]);
    const session = await submitSignInCode(http, step, '123456');
    expect(sent[2]).toEqual({ method: 'POST', path: codePath, body: { code: '123456' } });
    expect(session.vmk).toEqual(vmk);
    expect(me(session).role).toBe('admin');
  });

  it('raises the refusal of a wrong password as the service sent it', async () => {
    const { http } = fakeService(({ path }) => {
      if (path === '/api/prelogin') return { kdf: record.kdf };
      throw new ApiError(401, 'bad_credentials');
    });
    await expect(startSignIn(http, 'ann@example.com', 'nope')).rejects.toMatchObject({
      code: 'bad_credentials',
    });
  });

  it('stops with KEY_MISMATCH when the account answered is not the one the password opens', async () => {
    const other = (await createAccountKeys('another password', minKdf)).record;
    const { http } = loginService(
      {},
      { ...info, record: { ...record, publicKey: other.publicKey } },
    );
    const step = await startSignIn(http, 'ann@example.com', PASSWORD);
    await expect(submitSignInCode(http, step, '123456')).rejects.toMatchObject({
      code: 'KEY_MISMATCH',
    });
  });

  it('opens a password-free sign-in with the key the phone sealed to the request', async () => {
    const { http } = fakeService(() => ({ id: 'r1', number: 42, expiresAt: 1 }));
    const request = await startPhoneFreeSignIn(http, {
      email: 'ann@example.com',
      platform: 'web',
      name: 'Firefox on Linux',
    });
    const sealedVmk = await sealToPublicKey(request.requestPublicKey, vmk);
    const session = await finishPhoneSignIn(request, { status: 'approved', sealedVmk, me: info });
    expect(session.vmk).toEqual(vmk);
    expect(me(session).email).toBe('ann@example.com');
  });
});

describe('the signed-in account', () => {
  it.each([
    ['the account', () => info, () => info],
    [
      'null for a 401',
      () => {
        throw new ApiError(401, 'not_signed_in');
      },
      () => null,
    ],
  ])('fetchMe answers %s', async (_, answer, expected) => {
    const { http, sent } = fakeService(answer);
    expect(await fetchMe(http)).toEqual(expected());
    expect(sent.map(({ method, path }) => `${method} ${path}`)).toEqual(['GET /api/me']);
  });

  it('fetchMe raises every other failure', async () => {
    const { http } = fakeService(() => {
      throw new ApiError(0, 'offline');
    });
    await expect(fetchMe(http)).rejects.toMatchObject({ code: 'offline' });
  });

  it('unlocks with the password, and turns a wrong one into the vault-password error', async () => {
    expect((await unlockWithPassword(info, PASSWORD)).vmk).toEqual(vmk);
    const wrong = unlockWithPassword(info, 'not the password');
    await expect(wrong).rejects.toBeInstanceOf(VaultPasswordError);
    await expect(wrong).rejects.toMatchObject({
      code: 'bad_password',
      message: 'That password does not open this vault',
    });
  });

  it('raises failures other than a wrong password as they are', async () => {
    await expect(unlockWithPassword(info, '')).rejects.toMatchObject({ code: 'BAD_PASSWORD' });
  });

  it('opens with a master key handed over, checking it against the account', async () => {
    expect((await openWithVmk(info, vmk)).keyPair.publicKey).toBeInstanceOf(Uint8Array);
    await expect(openWithVmk(info, new Uint8Array(32))).rejects.toMatchObject({
      code: 'UNWRAP_FAILED',
    });
  });
});

describe('changing the master password', () => {
  it('proves the current password, sends the new wrapping and keeps every other member', async () => {
    const session = {
      ...(await unlockWithPassword({ ...info, signPublicKey: 'spk' }, PASSWORD)),
      vaultKeys: new Map([['v1', new Uint8Array([1])]]),
    };
    const { http, sent } = fakeService(() => ({}));
    const changed = await changeMasterPassword(http, session, PASSWORD, 'a new password', minKdf);

    const body = sent[0]!.body as Record<string, unknown>;
    expect(sent[0]!.path).toBe('/api/me/password');
    expect(Object.keys(body).sort()).toEqual(['authKey', 'currentAuthKey', 'kdf', 'wrappedVmk']);
    expect(body.currentAuthKey).toBe((await deriveLoginKeys(PASSWORD, record.kdf)).authKey);
    expect(changed.me.record).toEqual({
      ...record,
      kdf: body.kdf,
      wrappedVmk: body.wrappedVmk,
    });
    const { vmk: _vmk, me: _me, ...rest } = changed;
    const { vmk: _old, me: _oldMe, ...restBefore } = session;
    expect(rest).toEqual(restBefore);
    expect(rest.vaultKeys).toBe(session.vaultKeys);
    expect({ ...changed.me, record: undefined }).toEqual({ ...session.me, record: undefined });
    // The new password opens the same master key; the old one no longer does.
    const reopened = await unlockWithPassword(
      { ...info, record: changed.me.record },
      'a new password',
    );
    expect(reopened.vmk).toEqual(vmk);
    await expect(
      unlockWithPassword({ ...info, record: changed.me.record }, PASSWORD),
    ).rejects.toBeInstanceOf(VaultPasswordError);
  });

  it('changes nothing when the service refuses', async () => {
    const session = await unlockWithPassword(info, PASSWORD);
    const { http } = fakeService(() => {
      throw new ApiError(401, 'bad_credentials');
    });
    await expect(
      changeMasterPassword(http, session, 'wrong', 'a new password', minKdf),
    ).rejects.toMatchObject({ code: 'bad_credentials' });
    expect(session.me.record).toBe(record);
  });
});

describe('the other account requests', () => {
  it.each([
    [
      'getInvitation',
      (http: ServiceClient) => getInvitation(http, 'a/b c'),
      'GET /api/join/a%2Fb%20c',
      undefined,
    ],
    ['signOutSession', signOutSession, 'POST /api/logout', undefined],
    ['cancelDeletion', cancelDeletion, 'POST /api/me/deletion/cancel', {}],
  ])('%s', async (_, run, request, body) => {
    const { http, sent } = fakeService(() => ({}));
    await run(http);
    expect(sent.map(({ method, path }) => `${method} ${path}`)).toEqual([request]);
    expect(sent[0]!.body).toEqual(body);
  });

  it('asks for deletion with the proof of the password and the code, and answers the date', async () => {
    const { http, sent } = fakeService(() => ({ deletionDueAt: 1234 }));
    expect(await requestDeletion(http, info, PASSWORD, '123456')).toBe(1234);
    const { authKey } = await deriveLoginKeys(PASSWORD, record.kdf);
    expect(sent).toEqual([
      { method: 'POST', path: '/api/me/deletion', body: { authKey, totp: '123456' } },
    ]);
  });
});
