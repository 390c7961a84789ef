import { randomBytes } from 'node:crypto';
import { createHttp, type CookieClient } from '../../web/core/api';
import { authenticatorCode, cookieJarFetch, type TestService } from './testService';

/** An account record of the right form; the service never opens it. */
export const sampleRecord = {
  kdf: { alg: 'argon2id13', opslimit: 3, memlimit: 67108864, salt: 'c2FsdHNhbHRzYWx0c2FsdA' },
  wrappedVmk: 'v1.wrapped-vmk',
  publicKey: 'cHVibGljLWtleQ',
  wrappedPrivateKey: 'v1.wrapped-private-key',
};

export const newAuthKey = (): string => randomBytes(32).toString('base64url');

/** A cookie-session client with a cookie store of its own. */
export const newClient = (service: TestService): CookieClient =>
  createHttp({ base: service.url, fetch: cookieJarFetch().fetch });

/** The failure of a promise, or "no failure". */
export const failureOf = (promise: Promise<unknown>): Promise<unknown> =>
  promise.then(
    () => 'no failure',
    (error: unknown) => error,
  );

/** Signs up and confirms the authenticator; the client ends signed in, and the clock moves past the used code. */
export async function signUp(service: TestService, email: string, authKey = newAuthKey()) {
  // The raw fetch shares the client's cookies, for requests the client would not make.
  const { fetch } = cookieJarFetch();
  const http = createHttp({ base: service.url, fetch });
  const { totpSecret } = await http.post<{ totpSecret: string }>('/api/signup', {
    email,
    authKey,
    record: sampleRecord,
  });
  const info = await http.post<{ id: string }>('/api/signup/totp', {
    code: authenticatorCode(totpSecret, service.now()),
  });
  service.advance(30_000);
  return { http, fetch, authKey, totpSecret, id: info.id };
}

/** Suspends the account, as an operator would; the service has no route for it. */
export function suspendAccount(service: TestService, accountId: string): void {
  service.db.prepare('UPDATE accounts SET suspended = 1 WHERE id = ?').run(accountId);
}
