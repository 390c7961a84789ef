import type { Accounts, PhoneSigninMode } from '../accounts/accounts';
import type { Auth } from '../auth/auth';
import type { Devices } from '../devices/devices';
import { HttpError, badRequest } from '../http/errors';
import type { Route } from '../http/router';
import { hasApprover } from './fields';

const MODES: readonly PhoneSigninMode[] = ['off', 'code', 'free'];

/** Whether the account's phone may stand in for the code ("code") or for the password too ("free"). */
export function phoneSettingsRoutes({
  accounts,
  devices,
  auth,
}: {
  accounts: Accounts;
  devices: Devices;
  auth: Auth;
}): Route[] {
  return [
    {
      method: 'PUT',
      pattern: '/api/me/phone-signin',
      handle(request) {
        const { accountId } = auth.caller(request);
        const { mode, numberMatch = true } = request.body;
        if (!MODES.includes(mode as PhoneSigninMode) || typeof numberMatch !== 'boolean')
          throw badRequest();
        if (mode !== 'off' && !hasApprover(devices, accountId))
          throw new HttpError(409, 'no_phone');
        // Without the password the matching number is always asked.
        const matching = mode === 'free' || numberMatch;
        accounts.setPhoneSignin(accountId, mode as PhoneSigninMode, matching);
        return { mode, numberMatch: matching };
      },
    },
  ];
}
