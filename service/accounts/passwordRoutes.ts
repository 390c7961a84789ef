import type { Auth } from '../auth/auth';
import { HttpError, notSignedIn } from '../http/errors';
import { bytesField } from '../http/fields';
import type { Route } from '../http/router';
import { hashAuthKey, verifyAuthKey } from '../secrets/hashing';
import type { Sessions } from '../sessions/sessions';
import type { Accounts } from './accounts';
import { recordField } from './fields';

const AUTH_KEY_BYTES = 32;

/**
 * The master-password change: the client proves the current password and
 * sends the new proof with the master key wrapped anew; the key pair and
 * everything it opens stay as they are. Every other browser signed in to the
 * account is signed out; devices keep their tokens (each holds its own keys
 * and is removed in the devices panel).
 */
export function passwordRoutes({
  accounts,
  auth,
  sessions,
}: {
  accounts: Accounts;
  auth: Auth;
  sessions: Sessions;
}): Route[] {
  return [
    {
      method: 'POST',
      pattern: '/api/me/password',
      async handle(request) {
        const account = accounts.byId(auth.caller(request).accountId);
        if (!account) throw notSignedIn();
        const { body } = request;
        const currentAuthKey = bytesField(body, 'currentAuthKey', AUTH_KEY_BYTES);
        const authKey = bytesField(body, 'authKey', AUTH_KEY_BYTES);
        const current = JSON.parse(account.record) as Record<string, unknown>;
        const record = recordField({
          record: { ...current, kdf: body.kdf, wrappedVmk: body.wrappedVmk },
        });
        accounts.checkNotPaused(account);
        if (!(await verifyAuthKey(currentAuthKey, account.auth_hash))) {
          accounts.recordFailure(account.id);
          throw new HttpError(401, 'bad_credentials');
        }
        if (!accounts.setPassword(account, await hashAuthKey(authKey), record))
          throw new HttpError(409, 'password_changed');
        sessions.endOthers(request, account.id);
        return {};
      },
    },
  ];
}
