import type { Auth } from '../auth/auth';
import type { ServiceContext } from '../context';
import { HttpError, notSignedIn } from '../http/errors';
import { bytesField, textField } from '../http/fields';
import type { RequestContext, Route } from '../http/router';
import { verifyAuthKey } from '../secrets/hashing';
import type { Sessions } from '../sessions/sessions';
import type { Accounts } from './accounts';
import type { Authenticator } from './authenticator';
import { accountInfo } from './info';

/** How long a requested deletion waits, during which signing in and keeping the account undoes it. */
export const DELETION_DELAY_MS = 7 * 24 * 60 * 60_000;

/**
 * Asking for the account's deletion (proven by the password and a code) and
 * withdrawing it. Both stay open to an account whose deletion is pending.
 */
export function deletionRoutes(
  { now }: ServiceContext,
  {
    accounts,
    auth,
    authenticator,
    sessions,
    signOutDevices,
  }: {
    accounts: Accounts;
    auth: Auth;
    authenticator: Authenticator;
    sessions: Sessions;
    /** Revokes every device of the account at once. */
    signOutDevices(accountId: string): void;
  },
): Route[] {
  const callerAccount = (request: RequestContext) => {
    const account = accounts.byId(auth.caller(request, { whileBeingDeleted: true }).accountId);
    if (!account) throw notSignedIn();
    return account;
  };

  return [
    {
      method: 'POST',
      pattern: '/api/me/deletion',
      async handle(request) {
        const account = callerAccount(request);
        const authKey = bytesField(request.body, 'authKey', 32);
        const code = textField(request.body, 'totp', 32);
        if (account.deletion_due_at !== null) throw new HttpError(409, 'already_pending');
        accounts.checkNotPaused(account);
        if (!(await verifyAuthKey(authKey, account.auth_hash))) {
          accounts.recordFailure(account.id);
          throw new HttpError(401, 'bad_credentials');
        }
        if (!authenticator.check(account, code)) throw new HttpError(401, 'bad_code');
        const dueAt = now() + DELETION_DELAY_MS;
        if (!accounts.requestDeletion(account.id, dueAt))
          throw new HttpError(409, 'already_pending');
        // Every device and every other browser is signed out at once; the
        // page that asked signs its own session out when it hears the answer.
        signOutDevices(account.id);
        sessions.endOthers(request, account.id);
        return { deletionDueAt: dueAt };
      },
    },
    {
      method: 'POST',
      pattern: '/api/me/deletion/cancel',
      handle(request) {
        const account = callerAccount(request);
        if (!accounts.cancelDeletion(account.id)) throw new HttpError(409, 'not_being_deleted');
        return accountInfo(accounts.byId(account.id)!);
      },
    },
  ];
}
