import type { Accounts } from '../accounts/accounts';
import { emailField } from '../accounts/fields';
import { accountInfo } from '../accounts/info';
import type { Devices } from '../devices/devices';
import { sessionCookie } from '../http/cookies';
import { HttpError, notFound, notSignedIn } from '../http/errors';
import type { RequestContext, Route } from '../http/router';
import { newSecretToken, tokenHash } from '../secrets/hashing';
import type { Sessions } from '../sessions/sessions';
import { cookieHash, hasApprover, requestFields } from './fields';
import {
  MAX_WAITING,
  REQUEST_LIFETIME_MS,
  sameRequester,
  type PhoneRequestRow,
  type PhoneRequests,
} from './requests';

/** Binds a password-free request to the browser that started it. */
export const PHONE_REQUEST_COOKIE = 'tessalock_phone_request';

interface Deps {
  accounts: Accounts;
  sessions: Sessions;
  devices: Devices;
  requests: PhoneRequests;
}

const started = (row: PhoneRequestRow) => ({
  id: row.id,
  number: row.number,
  expiresAt: row.expires_at,
});

/**
 * The asking side of phone sign-in. As the second factor the request belongs
 * to the session whose password was checked; password-free it belongs to a
 * cookie of its own, and an e-mail that cannot be asked gets a request that no
 * phone ever sees, so that the answer does not tell which e-mails have accounts.
 */
export function phoneSignInRoutes({ accounts, sessions, devices, requests }: Deps): Route[] {
  const waitingFor = (request: RequestContext, kind: 'signin' | 'free') => {
    const row = requests.byId(request.params.id!);
    const hash =
      kind === 'signin' ? cookieHash(request) : cookieHash(request, PHONE_REQUEST_COOKIE);
    if (!row || row.kind !== kind || !sameRequester(row, hash)) throw notFound();
    return row;
  };

  const cancel = (kind: 'signin' | 'free') => (request: RequestContext) => {
    requests.answer(waitingFor(request, kind).id, 'cancelled');
    return {};
  };

  return [
    {
      method: 'POST',
      pattern: '/api/login/phone',
      handle(request) {
        const session = sessions.current(request);
        const account = session?.stage === 'totp' ? accounts.byId(session.accountId) : undefined;
        if (!account) throw notSignedIn();
        const fields = requestFields(request.body);
        if (account.phone_signin_mode === 'off') throw new HttpError(403, 'phone_signin_off');
        if (!hasApprover(devices, account.id)) throw new HttpError(409, 'no_phone');
        accounts.checkPhoneNotPaused(account);
        if (requests.waiting(account.id).length >= MAX_WAITING)
          throw new HttpError(429, 'too_many');
        const row = requests.add({
          kind: 'signin',
          accountId: account.id,
          requesterHash: cookieHash(request),
          ...fields,
          matching: account.phone_number_match === 1,
        });
        return started(row);
      },
    },
    {
      method: 'POST',
      pattern: '/api/login/phone-free',
      handle(request) {
        const email = emailField(request.body);
        const fields = requestFields(request.body);
        const account = accounts.byEmail(email);
        const askable =
          account?.phone_signin_mode === 'free' &&
          hasApprover(devices, account.id) &&
          !accounts.phonePaused(account) &&
          requests.waiting(account.id).length < MAX_WAITING;
        const secret = newSecretToken();
        request.setCookie(sessionCookie(PHONE_REQUEST_COOKIE, secret, REQUEST_LIFETIME_MS / 1000));
        const row = requests.add({
          kind: 'free',
          accountId: askable ? account.id : null,
          requesterHash: tokenHash(secret),
          ...fields,
          matching: true,
        });
        return started(row);
      },
    },
    {
      method: 'GET',
      pattern: '/api/login/phone/:id',
      handle(request) {
        const row = waitingFor(request, 'signin');
        const session = sessions.current(request);
        if (session?.stage !== 'totp' || session.accountId !== row.account_id) throw notSignedIn();
        const status = requests.statusOf(row);
        if (status !== 'approved') return { status };
        requests.remove(row.id);
        sessions.start(request, session.accountId, 'signed_in');
        return { status, me: accountInfo(accounts.byId(session.accountId)!) };
      },
    },
    {
      method: 'GET',
      pattern: '/api/login/phone-free/:id',
      handle(request) {
        const row = waitingFor(request, 'free');
        const status = requests.statusOf(row);
        const account = row.account_id === null ? undefined : accounts.byId(row.account_id);
        if (status !== 'approved' || !account) return { status };
        requests.remove(row.id);
        request.setCookie(sessionCookie(PHONE_REQUEST_COOKIE, '', 0));
        sessions.start(request, account.id, 'signed_in');
        return { status, sealedVmk: row.sealed_vmk, me: accountInfo(account) };
      },
    },
    { method: 'POST', pattern: '/api/login/phone/:id/cancel', handle: cancel('signin') },
    { method: 'POST', pattern: '/api/login/phone-free/:id/cancel', handle: cancel('free') },
  ];
}
