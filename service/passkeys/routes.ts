import type { Accounts } from '../accounts/accounts';
import { accountInfo } from '../accounts/info';
import type { Auth } from '../auth/auth';
import { HttpError, notFound, notSignedIn } from '../http/errors';
import { bytesField, plainTextField } from '../http/fields';
import type { RequestContext, Route } from '../http/router';
import { tokenHash, verifyAuthKey } from '../secrets/hashing';
import { SESSION_COOKIE, type Sessions } from '../sessions/sessions';
import { assertionField, registrationField } from './credentialFields';
import type { Challenges, PasskeyRow, Passkeys } from './passkeys';
import type { PasskeySettings } from './settings';

/** The WebAuthn checks, loaded when a passkey request first needs them. */
const webauthn = () => import('@simplewebauthn/server');

const AUTH_KEY_BYTES = 32;
const TIMEOUT_MS = 60_000;

const listed = (row: PasskeyRow) => ({
  id: row.id,
  label: row.label,
  addedAt: row.added_at,
  lastUsedAt: row.last_used_at,
});

const transportsOf = (row: PasskeyRow): AuthenticatorTransport[] =>
  JSON.parse(row.transports) as AuthenticatorTransport[];

/** The key under which a cookie session's challenge waits: the hash of its token. */
function sessionKey(request: RequestContext): string {
  const token = request.cookies.get(SESSION_COOKIE);
  if (!token) throw notSignedIn();
  return tokenHash(token).toString('base64url');
}

const noChallenge = () => new HttpError(400, 'no_challenge');
const refused = () => new HttpError(400, 'passkey_refused');
const badPasskey = () => new HttpError(401, 'bad_passkey');

export function passkeyRoutes({
  settings,
  passkeys,
  challenges,
  accounts,
  sessions,
  auth,
}: {
  settings: PasskeySettings | undefined;
  passkeys: Passkeys;
  challenges: Challenges;
  accounts: Accounts;
  sessions: Sessions;
  auth: Auth;
}): Route[] {
  const configured = (): PasskeySettings => {
    if (!settings) throw new HttpError(404, 'passkeys_not_configured');
    return settings;
  };

  /** The account of a session that waits for its second factor. */
  const waitingAccount = (request: RequestContext) => {
    const session = sessions.current(request);
    const account = session?.stage === 'totp' ? accounts.byId(session.accountId) : undefined;
    if (!account) throw notSignedIn();
    accounts.checkNotPaused(account);
    return account;
  };

  return [
    {
      method: 'GET',
      pattern: '/api/me/passkeys',
      handle(request) {
        const { accountId } = auth.signedIn(request);
        return { offered: settings !== undefined, passkeys: passkeys.list(accountId).map(listed) };
      },
    },
    {
      method: 'POST',
      pattern: '/api/me/passkeys/options',
      async handle(request) {
        const { accountId } = auth.signedIn(request);
        const rp = configured();
        const authKey = bytesField(request.body, 'authKey', AUTH_KEY_BYTES);
        const account = accounts.byId(accountId);
        if (!account) throw notSignedIn();
        accounts.checkNotPaused(account);
        if (!(await verifyAuthKey(authKey, account.auth_hash))) {
          accounts.recordFailure(account.id);
          throw new HttpError(401, 'bad_credentials');
        }
        const options = await (
          await webauthn()
        ).generateRegistrationOptions({
          rpName: rp.rpName ?? 'Tessalock',
          rpID: rp.rpId,
          userName: account.email,
          userDisplayName: account.email,
          userID: new TextEncoder().encode(account.id),
          timeout: TIMEOUT_MS,
          attestationType: rp.attestation ?? 'none',
          excludeCredentials: passkeys
            .list(account.id)
            .map((row) => ({ id: row.id, transports: transportsOf(row) })),
          authenticatorSelection: { residentKey: 'discouraged', userVerification: 'preferred' },
        });
        challenges.put(sessionKey(request), 'register', options.challenge);
        return options;
      },
    },
    {
      method: 'POST',
      pattern: '/api/me/passkeys',
      async handle(request) {
        const { accountId } = auth.signedIn(request);
        const rp = configured();
        const credential = registrationField(request.body);
        const label = plainTextField(request.body, 'label', 64).trim();
        if (!label) throw new HttpError(400, 'bad_request');
        const challenge = challenges.take(sessionKey(request), 'register');
        if (!challenge) throw noChallenge();
        const { verifyRegistrationResponse } = await webauthn();
        let verified;
        try {
          verified = await verifyRegistrationResponse({
            response: credential,
            expectedChallenge: challenge,
            expectedOrigin: rp.origins,
            expectedRPID: rp.rpId,
            requireUserVerification: false,
          });
        } catch {
          throw refused();
        }
        if (!verified.verified) throw refused();
        const { credential: made } = verified.registrationInfo;
        const row = passkeys.add({
          id: made.id,
          accountId,
          publicKey: made.publicKey,
          counter: made.counter,
          transports: made.transports ?? [],
          label,
        });
        if (!row) throw new HttpError(409, 'passkey_exists');
        return listed(row);
      },
    },
    {
      method: 'DELETE',
      pattern: '/api/me/passkeys/:id',
      handle(request) {
        const { accountId } = auth.signedIn(request);
        if (!passkeys.remove(accountId, request.params.id!)) throw notFound();
        return {};
      },
    },
    {
      method: 'POST',
      pattern: '/api/login/passkey/options',
      async handle(request) {
        const account = waitingAccount(request);
        const rp = configured();
        const rows = passkeys.list(account.id);
        if (rows.length === 0) throw new HttpError(404, 'no_passkey');
        const options = await (
          await webauthn()
        ).generateAuthenticationOptions({
          rpID: rp.rpId,
          timeout: TIMEOUT_MS,
          userVerification: 'preferred',
          allowCredentials: rows.map((row) => ({ id: row.id, transports: transportsOf(row) })),
        });
        challenges.put(sessionKey(request), 'sign_in', options.challenge);
        return options;
      },
    },
    {
      method: 'POST',
      pattern: '/api/login/passkey',
      async handle(request) {
        const account = waitingAccount(request);
        const rp = configured();
        const credential = assertionField(request.body);
        const challenge = challenges.take(sessionKey(request), 'sign_in');
        if (!challenge) throw noChallenge();
        const row = passkeys.owned(account.id, credential.id);
        const { verifyAuthenticationResponse } = await webauthn();
        let newCounter: number | undefined;
        if (row) {
          try {
            const verified = await verifyAuthenticationResponse({
              response: credential,
              expectedChallenge: challenge,
              expectedOrigin: rp.origins,
              expectedRPID: rp.rpId,
              credential: {
                id: row.id,
                publicKey: new Uint8Array(row.public_key),
                counter: row.counter,
                transports: transportsOf(row),
              },
              requireUserVerification: false,
            });
            if (verified.verified) newCounter = verified.authenticationInfo.newCounter;
          } catch {
            newCounter = undefined;
          }
        }
        if (!row || newCounter === undefined || !passkeys.recordUse(row, newCounter)) {
          accounts.recordFailure(account.id);
          throw badPasskey();
        }
        accounts.clearFailures(account.id);
        sessions.start(request, account.id, 'signed_in');
        return accountInfo(accounts.byId(account.id)!);
      },
    },
  ];
}
