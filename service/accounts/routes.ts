import { randomBytes, randomUUID } from 'node:crypto';
import type { Auth } from '../auth/auth';
import type { ServiceContext } from '../context';
import { HttpError, badRequest, notSignedIn } from '../http/errors';
import { bytesField, textField } from '../http/fields';
import type { RequestContext, Route } from '../http/router';
import { hashAuthKey, verifyAuthKey } from '../secrets/hashing';
import type { EmergencySignUp } from '../emergency/signUp';
import type { HouseholdSignUp } from '../household/routes';
import type { Sessions, SessionStage } from '../sessions/sessions';
import type { Accounts } from './accounts';
import type { Authenticator } from './authenticator';
import { emailField, recordField } from './fields';
import { accountInfo } from './info';

const AUTH_KEY_BYTES = 32;
const TOTP_SECRET_BYTES = 20;
/** Key-derivation parameters offered for e-mails without an account; the clients' defaults. */
const UNKNOWN_KDF = { alg: 'argon2id13', opslimit: 3, memlimit: 67108864 } as const;

const badCredentials = (): HttpError => new HttpError(401, 'bad_credentials');

export function accountRoutes(
  { secrets, db }: ServiceContext,
  {
    accounts,
    sessions,
    auth,
    authenticator,
    hasPasskey = () => false,
    signOutDevice,
    household,
    emergency,
  }: {
    accounts: Accounts;
    sessions: Sessions;
    auth: Auth;
    authenticator: Authenticator;
    /** Whether the account can use a passkey as its second factor. */
    hasPasskey?: (accountId: string) => boolean;
    /** Removes a device for good: its tokens answer "device_revoked" from then on. */
    signOutDevice: (deviceId: string) => void;
    /** Sign-up with a household invitation; without it invitations are refused. */
    household?: HouseholdSignUp;
    /** Sign-up to receive a released vault; without it such sign-ups are refused. */
    emergency?: EmergencySignUp;
  },
): Route[] {
  const totpSetup = authenticator.setup;
  // Unknown e-mails cost the same scrypt work as known ones.
  let unknownHash: Promise<string> | undefined;

  /** Checks the code of a session that waits at `stage`; success signs the session in. */
  const secondFactor = (request: RequestContext, stage: SessionStage) => {
    const session = sessions.current(request);
    const account = session?.stage === stage ? accounts.byId(session.accountId) : undefined;
    if (!account) throw notSignedIn();
    accounts.checkNotPaused(account);
    const code = textField(request.body, 'code', 32);
    if (!authenticator.check(account, code)) throw new HttpError(401, 'bad_code');
    sessions.start(request, account.id, 'signed_in');
    return accountInfo(accounts.byId(account.id)!);
  };

  return [
    {
      method: 'POST',
      pattern: '/api/signup',
      async handle(request) {
        const { body } = request;
        const email = emailField(body);
        const authKey = bytesField(body, 'authKey', AUTH_KEY_BYTES);
        const record = recordField(body);
        if (body.inviteToken !== undefined && body.emergencyCode !== undefined) throw badRequest();
        const invited = () => {
          if (body.emergencyCode !== undefined) {
            if (!emergency) throw badRequest();
            return emergency.check(body.emergencyCode, body.fingerprints);
          }
          if (body.inviteToken === undefined) return undefined;
          if (!household) throw new HttpError(404, 'invite_invalid');
          return household.check(body.inviteToken, email);
        };
        invited();
        const id = randomUUID();
        const authHash = await hashAuthKey(authKey);
        // The account and the spending of its invitation stand or fall together.
        const added = db.transaction(() => {
          const invitation = invited();
          const made = accounts.add({
            id,
            email,
            authHash,
            record,
            role: invitation?.role ?? 'admin',
            totpSecret: authenticator.seal(id, randomBytes(TOTP_SECRET_BYTES)),
          });
          if (made) invitation?.join(id);
          return made;
        })();
        if (!added) throw new HttpError(409, 'email_taken');
        sessions.start(request, id, 'totp_setup');
        return totpSetup(accounts.byId(id)!);
      },
    },
    {
      method: 'POST',
      pattern: '/api/signup/totp',
      handle: (request) => secondFactor(request, 'totp_setup'),
    },
    {
      method: 'POST',
      pattern: '/api/prelogin',
      handle({ body }) {
        const email = emailField(body);
        const account = accounts.byEmail(email);
        if (account) return { kdf: (JSON.parse(account.record) as { kdf: unknown }).kdf };
        // A stable made-up answer, so that prelogin does not tell which e-mails have accounts.
        const salt = secrets.mac('prelogin-salt', email).subarray(0, 16).toString('base64url');
        return { kdf: { ...UNKNOWN_KDF, salt } };
      },
    },
    {
      method: 'POST',
      pattern: '/api/login',
      async handle(request) {
        const email = emailField(request.body);
        const authKey = bytesField(request.body, 'authKey', AUTH_KEY_BYTES);
        const account = accounts.byEmail(email);
        if (!account) {
          await verifyAuthKey(
            authKey,
            await (unknownHash ??= hashAuthKey(randomBytes(AUTH_KEY_BYTES))),
          );
          throw badCredentials();
        }
        accounts.checkNotPaused(account);
        if (!(await verifyAuthKey(authKey, account.auth_hash))) {
          accounts.recordFailure(account.id);
          throw badCredentials();
        }
        if (!account.totp_confirmed) {
          sessions.start(request, account.id, 'totp_setup');
          return { needTotpSetup: true, ...totpSetup(account) };
        }
        sessions.start(request, account.id, 'totp');
        return {
          needTotpSetup: false,
          passkey: hasPasskey(account.id),
          phone: account.phone_signin_mode !== 'off',
          phoneRequired: false,
        };
      },
    },
    {
      method: 'POST',
      pattern: '/api/login/totp',
      handle: (request) => secondFactor(request, 'totp'),
    },
    {
      method: 'GET',
      pattern: '/api/me',
      handle(request) {
        const caller = auth.caller(request, { whileBeingDeleted: true, whileSuspended: true });
        const account = accounts.byId(caller.accountId);
        if (!account) throw notSignedIn();
        return accountInfo(account);
      },
    },
    {
      method: 'POST',
      pattern: '/api/logout',
      handle(request) {
        // A device signing out with its bearer token removes itself; cookie sessions stay.
        if (request.headers.authorization !== undefined) {
          const { deviceId } = auth.caller(request, { whileSuspended: true });
          if (deviceId !== undefined) signOutDevice(deviceId);
          return {};
        }
        sessions.end(request);
        return {};
      },
    },
  ];
}
