import type { Auth } from '../auth/auth';
import { HttpError, notSignedIn } from '../http/errors';
import { bytesField } from '../http/fields';
import type { Route } from '../http/router';
import type { Accounts } from './accounts';

/**
 * The account signing key, which certifies the account's devices. It is set
 * once: replacing it would let whoever holds a session vouch for devices of
 * their own.
 */
export function signKeyRoutes({ accounts, auth }: { accounts: Accounts; auth: Auth }): Route[] {
  return [
    {
      method: 'PUT',
      pattern: '/api/me/sign-key',
      handle(request) {
        const { accountId } = auth.caller(request);
        bytesField(request.body, 'signPublicKey', 32);
        const signPublicKey = request.body.signPublicKey as string;
        const account = accounts.byId(accountId);
        if (!account) throw notSignedIn();
        if (
          !accounts.setSignKey(accountId, signPublicKey) &&
          account.sign_public_key !== signPublicKey
        ) {
          throw new HttpError(409, 'sign_key_exists');
        }
        return {};
      },
    },
  ];
}
