import type { Auth } from '../auth/auth';
import type { Route } from '../http/router';
import type { Resellers } from './resellers';

/** GET /api/reseller/checklists: what the caller's reseller publishes, read-only. */
export function resellerRoutes({ auth, resellers }: { auth: Auth; resellers: Resellers }): Route[] {
  return [
    {
      method: 'GET',
      pattern: '/api/reseller/checklists',
      handle: (request) => ({
        checklists: resellers.checklistsFor(auth.caller(request).accountId),
      }),
    },
  ];
}
