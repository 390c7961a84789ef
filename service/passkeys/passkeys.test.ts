import { afterEach, describe, expect, it } from 'vitest';
import { openDatabase } from '../db/schema';
import { createSecrets } from '../secrets/secrets';
import { failureOf, newAuthKey, newClient, signUp } from '../testing/accounts';
import { startTestService, type TestService } from '../testing/testService';
import { createPasskeys } from './passkeys';
import { passkeySettings, type PasskeySettings } from './settings';

let service: TestService | undefined;
afterEach(async () => {
  await service?.close();
  service = undefined;
});

const settings: PasskeySettings = { rpId: 'localhost', origins: ['http://localhost:5173'] };
const garbage = {
  id: 'AAAA',
  rawId: 'AAAA',
  type: 'public-key',
  response: { clientDataJSON: 'e30', attestationObject: 'oA' },
};

describe('passkey settings', () => {
  it.each([
    ['nothing set', {}, undefined],
    [
      'an id and its origins',
      {
        TESSALOCK_SERVICE_RP_ID: 'Vault.Example.org',
        TESSALOCK_SERVICE_RP_ORIGINS: 'https://vault.example.org, https://a.vault.example.org',
      },
      {
        rpId: 'vault.example.org',
        origins: ['https://vault.example.org', 'https://a.vault.example.org'],
      },
    ],
  ])('%s', (_name, env, expected) => {
    expect(passkeySettings(env)).toEqual(expected);
  });

  it.each([
    ['origins without an id', { TESSALOCK_SERVICE_RP_ORIGINS: 'https://a.org' }, 'RP_ID'],
    [
      'an id that is no host name',
      { TESSALOCK_SERVICE_RP_ID: 'a b', TESSALOCK_SERVICE_RP_ORIGINS: 'https://a.org' },
      'RP_ID',
    ],
    ['an id without origins', { TESSALOCK_SERVICE_RP_ID: 'a.org' }, 'at least one origin'],
    [
      'an origin of another site',
      { TESSALOCK_SERVICE_RP_ID: 'a.org', TESSALOCK_SERVICE_RP_ORIGINS: 'https://b.org' },
      'not an origin under',
    ],
    [
      'an origin with a path',
      { TESSALOCK_SERVICE_RP_ID: 'a.org', TESSALOCK_SERVICE_RP_ORIGINS: 'https://a.org/x' },
      'not an origin under',
    ],
  ])('refuses %s', (_name, env, reason) => {
    expect(() => passkeySettings(env)).toThrow(reason);
  });
});

describe('passkey routes', () => {
  it('offers nothing without settings', async () => {
    service = await startTestService();
    const ann = await signUp(service, 'ann@example.org');
    expect(await ann.http.get('/api/me/passkeys')).toEqual({ offered: false, passkeys: [] });
    expect(
      await failureOf(ann.http.post('/api/me/passkeys/options', { authKey: ann.authKey })),
    ).toMatchObject({
      status: 404,
      code: 'passkeys_not_configured',
    });
  });

  it('asks for the password proof, and counts a wrong one', async () => {
    service = await startTestService(':memory:', { passkeys: settings });
    const ann = await signUp(service, 'ann@example.org');
    for (let i = 0; i < 10; i++) {
      expect(
        await failureOf(ann.http.post('/api/me/passkeys/options', { authKey: newAuthKey() })),
      ).toMatchObject({
        code: 'bad_credentials',
      });
    }
    expect(
      await failureOf(ann.http.post('/api/me/passkeys/options', { authKey: ann.authKey })),
    ).toMatchObject({
      status: 429,
      code: 'rate_limited',
    });
  });

  it('answers creation options and takes each challenge once, while it is fresh', async () => {
    service = await startTestService(':memory:', {
      passkeys: { ...settings, attestation: 'direct' },
    });
    const ann = await signUp(service, 'ann@example.org');
    const options = await ann.http.post<Record<string, unknown>>('/api/me/passkeys/options', {
      authKey: ann.authKey,
    });
    expect(options).toMatchObject({
      rp: { id: 'localhost', name: 'Tessalock' },
      user: { name: 'ann@example.org', id: Buffer.from(ann.id).toString('base64url') },
      attestation: 'direct',
      excludeCredentials: [],
      challenge: expect.stringMatching(/^[A-Za-z0-9_-]{20,}$/),
    });
    expect(
      await failureOf(ann.http.post('/api/me/passkeys', { credential: garbage, label: 'x' })),
    ).toMatchObject({
      status: 400,
      code: 'passkey_refused',
    });
    expect(
      await failureOf(ann.http.post('/api/me/passkeys', { credential: garbage, label: 'x' })),
    ).toMatchObject({
      code: 'no_challenge',
    });
    await ann.http.post('/api/me/passkeys/options', { authKey: ann.authKey });
    service.advance(5 * 60_000);
    expect(
      await failureOf(ann.http.post('/api/me/passkeys', { credential: garbage, label: 'x' })),
    ).toMatchObject({
      code: 'no_challenge',
    });
  });

  it.each([
    ['no credential', { label: 'x' }],
    ['another type', { credential: { ...garbage, type: 'password' }, label: 'x' }],
    ['ids that differ', { credential: { ...garbage, rawId: 'BBBB' }, label: 'x' }],
    [
      'a field that is not base64url',
      {
        credential: { ...garbage, response: { clientDataJSON: 'e3+', attestationObject: 'oA' } },
        label: 'x',
      },
    ],
    ['no label', { credential: garbage, label: '  ' }],
  ])('refuses a registration with %s', async (_name, body) => {
    service = await startTestService(':memory:', { passkeys: settings });
    const ann = await signUp(service, 'ann@example.org');
    await ann.http.post('/api/me/passkeys/options', { authKey: ann.authKey });
    expect(await failureOf(ann.http.post('/api/me/passkeys', body))).toMatchObject({
      status: 400,
      code: 'bad_request',
    });
  });

  it('offers passkey sign-in only to a session waiting for its second factor that has a passkey', async () => {
    service = await startTestService(':memory:', { passkeys: settings });
    const ann = await signUp(service, 'ann@example.org');
    expect(await failureOf(ann.http.post('/api/login/passkey/options'))).toMatchObject({
      code: 'not_signed_in',
    });
    const waiting = newClient(service);
    expect(
      await waiting.post('/api/login', { email: 'ann@example.org', authKey: ann.authKey }),
    ).toMatchObject({
      passkey: false,
    });
    expect(await failureOf(waiting.post('/api/login/passkey/options'))).toMatchObject({
      status: 404,
      code: 'no_passkey',
    });
    expect(
      await failureOf(waiting.post('/api/login/passkey', { credential: garbage })),
    ).toMatchObject({
      code: 'bad_request',
    });
    expect(await failureOf(ann.http.del('/api/me/passkeys/AAAA'))).toMatchObject({ status: 404 });
  });
});

describe('the passkey store', () => {
  function store() {
    const db = openDatabase(':memory:');
    for (const id of ['a1', 'a2']) {
      db.prepare(
        `INSERT INTO accounts (id, email, auth_hash, record, role, totp_secret, created_at)
         VALUES (?, ?, 'h', '{}', 'member', x'00', 0)`,
      ).run(id, `${id}@example.org`);
    }
    let time = 1000;
    const passkeys = createPasskeys({
      db,
      now: () => time,
      secrets: createSecrets(Buffer.alloc(32)),
    });
    return { passkeys, tick: () => (time += 1000) };
  }
  const credential = {
    publicKey: Uint8Array.of(1, 2, 3),
    counter: 5,
    transports: ['internal'],
    label: 'L',
  };

  it('refuses a credential registered already, whichever account holds it', () => {
    const { passkeys } = store();
    expect(passkeys.add({ ...credential, id: 'c1', accountId: 'a1' })).toMatchObject({
      id: 'c1',
      counter: 5,
    });
    expect(passkeys.add({ ...credential, id: 'c1', accountId: 'a1' })).toBeUndefined();
    expect(passkeys.add({ ...credential, id: 'c1', accountId: 'a2' })).toBeUndefined();
    expect(passkeys.owned('a2', 'c1')).toBeUndefined();
    expect(passkeys.remove('a2', 'c1')).toBe(false);
    expect(passkeys.has('a1')).toBe(true);
  });

  it('records a use only over the counter it read', () => {
    const { passkeys, tick } = store();
    const row = passkeys.add({ ...credential, id: 'c1', accountId: 'a1' })!;
    tick();
    expect(passkeys.recordUse(row, 6)).toBe(true);
    // A second use that read the same row loses.
    expect(passkeys.recordUse(row, 7)).toBe(false);
    expect(passkeys.owned('a1', 'c1')).toMatchObject({ counter: 6, last_used_at: 2000 });
  });
});
