import type { Accounts } from '../accounts/accounts';
import type { Auth } from '../auth/auth';
import type { ServiceContext } from '../context';
import type { Devices } from '../devices/devices';
import type { Route } from '../http/router';
import type { Sessions } from '../sessions/sessions';
import type { Tokens } from '../tokens/tokens';
import { phoneApprovalRoutes } from './approvalRoutes';
import { createPhoneRequests } from './requests';
import { phoneSettingsRoutes } from './settingsRoutes';
import { phoneSignInRoutes } from './signInRoutes';
import { phoneUnlockRoutes } from './unlockRoutes';

export function phoneRoutes(
  context: ServiceContext,
  deps: { accounts: Accounts; sessions: Sessions; devices: Devices; tokens: Tokens; auth: Auth },
): Route[] {
  const requests = createPhoneRequests(context);
  return [
    ...phoneSettingsRoutes(deps),
    ...phoneSignInRoutes({ ...deps, requests }),
    ...phoneApprovalRoutes({ ...deps, requests }),
    ...phoneUnlockRoutes({ ...deps, requests }),
  ];
}
