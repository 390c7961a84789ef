import { randomBytes } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  failureOf as failure,
  newAuthKey,
  newClient,
  sampleRecord as record,
  signUp as signUpIn,
} from '../testing/accounts';
import { authenticatorCode, startTestService, type TestService } from '../testing/testService';

let service: TestService;
beforeEach(async () => {
  service = await startTestService();
});
afterEach(() => service.close());

const client = () => newClient(service);
const signUp = (email: string) => signUpIn(service, email);

describe('sign-up', () => {
  it('answers the authenticator secret, then the account once the code is confirmed', async () => {
    const http = client();
    const setup = await http.post<{ totpSecret: string; otpauthUri: string }>('/api/signup', {
      email: ' Ann@Example.com ',
      authKey: newAuthKey(),
      record,
    });
    expect(setup.totpSecret).toMatch(/^[A-Z2-7]{32}$/);
    expect(setup.otpauthUri).toBe(
      `otpauth://totp/Tessalock:ann%40example.com?secret=${setup.totpSecret}&issuer=Tessalock&algorithm=SHA1&digits=6&period=30`,
    );
    expect(await failure(http.get('/api/me'))).toMatchObject({
      status: 401,
      code: 'not_signed_in',
    });
    const info = await http.post('/api/signup/totp', {
      code: authenticatorCode(setup.totpSecret, service.now()),
    });
    const expected = {
      id: expect.any(String),
      email: 'ann@example.com',
      role: 'admin',
      record,
      suspended: false,
      tenant: { readOnly: false },
      phoneSignin: { mode: 'off', numberMatch: true, policy: { phoneUsable: true } },
    };
    expect(info).toEqual(expected);
    await expect(http.get('/api/me')).resolves.toEqual(info);
  });

  it('refuses an e-mail that has an account, whatever its case', async () => {
    await signUp('ann@example.com');
    const again = client().post('/api/signup', {
      email: 'ANN@example.com',
      authKey: newAuthKey(),
      record,
    });
    expect(await failure(again)).toMatchObject({ status: 409, code: 'email_taken' });
  });

  it.each([
    ['a short auth key', { authKey: randomBytes(16).toString('base64url') }, 400, 'bad_request'],
    [
      'a padded auth key',
      { authKey: `${randomBytes(31).toString('base64url')}=` },
      400,
      'bad_request',
    ],
    ['an e-mail without @', { email: 'ann.example.com' }, 400, 'bad_request'],
    [
      'a record without its key-derivation salt',
      { record: { ...record, kdf: { ...record.kdf, salt: undefined } } },
      400,
      'bad_request',
    ],
    ['a record that is a text', { record: 'record' }, 400, 'bad_request'],
    ['an invitation', { inviteToken: 'abc' }, 404, 'invite_invalid'],
  ])('refuses %s', async (_, change, status, code) => {
    const body = { email: 'ann@example.com', authKey: newAuthKey(), record, ...change };
    expect(await failure(client().post('/api/signup', body))).toMatchObject({ status, code });
  });
});

describe('sign-in', () => {
  it('answers the stored key-derivation record, and a stable made-up one for unknown e-mails', async () => {
    await signUp('ann@example.com');
    const http = client();
    await expect(http.post('/api/prelogin', { email: 'Ann@example.com' })).resolves.toEqual({
      kdf: record.kdf,
    });
    const unknown = await http.post<{ kdf: { salt: string } }>('/api/prelogin', {
      email: 'bo@example.com',
    });
    expect(unknown.kdf).toEqual({
      alg: 'argon2id13',
      opslimit: 3,
      memlimit: 67108864,
      salt: expect.stringMatching(/^[\w-]{22}$/),
    });
    await expect(http.post('/api/prelogin', { email: 'bo@example.com' })).resolves.toEqual(unknown);
    const other = await http.post<{ kdf: { salt: string } }>('/api/prelogin', {
      email: 'cy@example.com',
    });
    expect(other.kdf.salt).not.toBe(unknown.kdf.salt);
  });

  it('asks for the code, then signs in', async () => {
    const { authKey, totpSecret } = await signUp('ann@example.com');
    const http = client();
    await expect(http.post('/api/login', { email: 'ann@example.com', authKey })).resolves.toEqual({
      needTotpSetup: false,
      passkey: false,
      phone: false,
      phoneRequired: false,
    });
    expect(await failure(http.get('/api/me'))).toMatchObject({
      status: 401,
      code: 'not_signed_in',
    });
    const info = await http.post('/api/login/totp', {
      code: authenticatorCode(totpSecret, service.now()),
    });
    expect(info).toMatchObject({ email: 'ann@example.com', record });
    await expect(http.get('/api/me')).resolves.toEqual(info);
  });

  it('finishes an abandoned sign-up through the set-up step', async () => {
    const authKey = newAuthKey();
    const { totpSecret } = await client().post<{ totpSecret: string }>('/api/signup', {
      email: 'ann@example.com',
      authKey,
      record,
    });
    const http = client();
    const step = await http.post<{ needTotpSetup: boolean; totpSecret: string }>('/api/login', {
      email: 'ann@example.com',
      authKey,
    });
    expect(step).toMatchObject({ needTotpSetup: true, totpSecret });
    expect(
      await failure(
        http.post('/api/login/totp', { code: authenticatorCode(totpSecret, service.now()) }),
      ),
    ).toMatchObject({
      status: 401,
      code: 'not_signed_in',
    });
    await expect(
      http.post('/api/signup/totp', { code: authenticatorCode(totpSecret, service.now()) }),
    ).resolves.toMatchObject({
      email: 'ann@example.com',
    });
  });

  it.each([
    ['a wrong auth key', 'ann@example.com', newAuthKey()],
    ['an unknown e-mail', 'nobody@example.com', newAuthKey()],
  ])('refuses %s with bad_credentials', async (_, email, authKey) => {
    await signUp('ann@example.com');
    expect(await failure(client().post('/api/login', { email, authKey }))).toMatchObject({
      status: 401,
      code: 'bad_credentials',
    });
  });

  it('refuses a wrong code, a used code and a code without a password step', async () => {
    const { authKey, totpSecret } = await signUp('ann@example.com');
    expect(await failure(client().post('/api/login/totp', { code: '123456' }))).toMatchObject({
      status: 401,
      code: 'not_signed_in',
    });
    const http = client();
    await http.post('/api/login', { email: 'ann@example.com', authKey });
    const code = authenticatorCode(totpSecret, service.now());
    const wrong = code === '000000' ? '000001' : '000000';
    expect(await failure(http.post('/api/login/totp', { code: wrong }))).toMatchObject({
      status: 401,
      code: 'bad_code',
    });
    await http.post('/api/login/totp', { code });
    const again = client();
    await again.post('/api/login', { email: 'ann@example.com', authKey });
    expect(await failure(again.post('/api/login/totp', { code }))).toMatchObject({
      status: 401,
      code: 'bad_code',
    });
  });

  it('pauses an account after ten failures for fifteen minutes', async () => {
    const { authKey, totpSecret } = await signUp('ann@example.com');
    const http = client();
    for (let i = 0; i < 10; i++)
      await failure(http.post('/api/login', { email: 'ann@example.com', authKey: newAuthKey() }));
    expect(
      await failure(http.post('/api/login', { email: 'ann@example.com', authKey })),
    ).toMatchObject({ status: 429, code: 'rate_limited' });
    service.advance(15 * 60_000);
    await http.post('/api/login', { email: 'ann@example.com', authKey });
    await expect(
      http.post('/api/login/totp', { code: authenticatorCode(totpSecret, service.now()) }),
    ).resolves.toMatchObject({
      email: 'ann@example.com',
    });
  });
});

describe('sessions', () => {
  it('sets an HttpOnly, same-site cookie with a lifetime, and clears it on sign-out', async () => {
    const response = await fetch(`${service.url}/api/signup`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ email: 'ann@example.com', authKey: newAuthKey(), record }),
    });
    const [cookie] = response.headers.getSetCookie();
    expect(cookie).toMatch(
      /^tessalock_session=[\w-]{43}; Path=\/; Max-Age=900; HttpOnly; SameSite=Strict$/,
    );
    const logout = await fetch(`${service.url}/api/logout`, {
      method: 'POST',
      headers: { cookie: cookie!.split(';')[0]! },
    });
    expect(logout.headers.getSetCookie()).toEqual([
      'tessalock_session=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict',
    ]);
  });

  it('ends on sign-out', async () => {
    const { http } = await signUp('ann@example.com');
    await expect(http.post('/api/logout')).resolves.toEqual({});
    expect(await failure(http.get('/api/me'))).toMatchObject({
      status: 401,
      code: 'not_signed_in',
    });
  });

  it('runs out after twelve hours unused and lives on while used', async () => {
    const used = await signUp('ann@example.com');
    const unused = await signUp('bo@example.com');
    for (let hour = 0; hour < 4; hour++) {
      service.advance(7 * 60 * 60_000);
      await expect(used.http.get('/api/me')).resolves.toMatchObject({ email: 'ann@example.com' });
    }
    expect(await failure(unused.http.get('/api/me'))).toMatchObject({
      status: 401,
      code: 'not_signed_in',
    });
  });
});
