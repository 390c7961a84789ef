import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { CookieClient } from '../../web/core/api';
import {
  cancelDeletion,
  changeMasterPassword,
  confirmSignUpTotp,
  getInvitation,
  requestDeletion,
  signUp,
  startSignIn,
  submitSignInCode,
  type AccountInfo,
  type Session,
} from '../../web/core/account';
import { deriveLoginKeys, minKdf } from '../../web/core/crypto';
import { failureOf, newClient } from '../testing/accounts';
import { authenticatorCode, startTestService, type TestService } from '../testing/testService';
import { DELETION_DELAY_MS } from './deletionRoutes';

const EMAIL = 'ann@example.com';
const PASSWORD = 'the first password';

let service: TestService;
let app: CookieClient;
let totpSecret: string;
let session: Session;

/** The code the authenticator shows now; the clock then moves on so that the next one is fresh. */
const code = () => {
  const shown = authenticatorCode(totpSecret, service.now());
  service.advance(30_000);
  return shown;
};

beforeEach(async () => {
  service = await startTestService();
  app = newClient(service);
  const result = await signUp(app, { email: EMAIL, password: PASSWORD, kdf: minKdf });
  totpSecret = result.totpSecret;
  session = await confirmSignUpTotp(app, result, code());
});
afterEach(() => service.close());

/** A new browser signing in with the password and a code. */
async function signIn(password: string): Promise<Session> {
  const browser = newClient(service);
  const step = await startSignIn(browser, EMAIL, password);
  return submitSignInCode(browser, step, code());
}

describe('changing the master password', { timeout: 30_000 }, () => {
  it('refuses the old password afterwards and opens the same keys with the new one', async () => {
    const changed = await changeMasterPassword(
      app,
      session,
      PASSWORD,
      'the second password',
      minKdf,
    );
    expect(await failureOf(signIn(PASSWORD))).toMatchObject({
      status: 401,
      code: 'bad_credentials',
    });
    const again = await signIn('the second password');
    expect(again.vmk).toEqual(session.vmk);
    expect(again.me.record).toEqual(changed.me.record);
    expect((await app.get<AccountInfo>('/api/me')).record.publicKey).toBe(
      session.me.record.publicKey,
    );
  });

  it('signs out every other browser and keeps the one that changed it', async () => {
    const elsewhere = newClient(service);
    await submitSignInCode(elsewhere, await startSignIn(elsewhere, EMAIL, PASSWORD), code());
    await changeMasterPassword(app, session, PASSWORD, 'the second password', minKdf);
    expect(await failureOf(elsewhere.get('/api/me'))).toMatchObject({
      status: 401,
      code: 'not_signed_in',
    });
    await expect(app.get('/api/me')).resolves.toMatchObject({ email: EMAIL });
  });

  it('refuses a wrong current password and keeps the old one', async () => {
    const refused = changeMasterPassword(app, session, 'not it', 'the second password', minKdf);
    expect(await failureOf(refused)).toMatchObject({ status: 401, code: 'bad_credentials' });
    expect((await signIn(PASSWORD)).vmk).toEqual(session.vmk);
  });

  it('refuses a record that is not well formed', async () => {
    const { authKey } = await deriveLoginKeys(PASSWORD, session.me.record.kdf);
    const sent = app.post('/api/me/password', {
      currentAuthKey: authKey,
      authKey,
      kdf: { alg: 'argon2id13' },
      wrappedVmk: 'v1.x',
    });
    expect(await failureOf(sent)).toMatchObject({ status: 400, code: 'bad_request' });
  });
});

describe('account deletion', { timeout: 30_000 }, () => {
  const ask = (password = PASSWORD, totp = code()) =>
    requestDeletion(app, session.me as AccountInfo, password, totp);

  it.each([
    ['a wrong password', () => ask('not it'), 'bad_credentials'],
    ['a wrong code', () => ask(PASSWORD, '000000'), 'bad_code'],
  ])('refuses %s', async (_, run, expected) => {
    expect(await failureOf(run())).toMatchObject({ status: 401, code: expected });
    expect(await app.get('/api/me')).not.toHaveProperty('deletionDueAt');
  });

  it('is due seven days ahead, blocks the account meanwhile, and can be cancelled', async () => {
    const dueAt = await ask();
    expect(dueAt).toBe(service.now() + DELETION_DELAY_MS);
    expect(await app.get('/api/me')).toMatchObject({ deletionDueAt: dueAt });
    expect(await failureOf(ask())).toMatchObject({ status: 409, code: 'already_pending' });

    // Everything else is refused, for the cookie session as for a new sign-in.
    for (const blocked of [app.get('/api/vaults'), app.get('/api/devices')])
      expect(await failureOf(blocked)).toMatchObject({
        status: 403,
        code: 'account_pending_deletion',
      });
    const browser = newClient(service);
    await submitSignInCode(browser, await startSignIn(browser, EMAIL, PASSWORD), code());
    expect(await browser.get('/api/me')).toMatchObject({ deletionDueAt: dueAt });

    await cancelDeletion(browser);
    expect(await app.get('/api/me')).not.toHaveProperty('deletionDueAt');
    await expect(app.get('/api/vaults')).resolves.toBeDefined();
    expect(await failureOf(cancelDeletion(app))).toMatchObject({
      status: 409,
      code: 'not_being_deleted',
    });
  });

  it('still lets the account sign out while pending', async () => {
    await ask();
    await app.post('/api/logout');
    expect(await failureOf(app.get('/api/me'))).toMatchObject({ code: 'not_signed_in' });
  });
});

describe('invitations', () => {
  it('knows no invitation yet', async () => {
    expect(await failureOf(getInvitation(newClient(service), 'some token'))).toMatchObject({
      status: 404,
      code: 'invite_invalid',
    });
  });
});
