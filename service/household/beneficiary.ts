import type { Accounts } from '../accounts/accounts';
import type { Auth } from '../auth/auth';
import type { Db } from '../db/schema';
import { HttpError } from '../http/errors';
import type { RequestContext, Route } from '../http/router';

const NOT_FOR_BENEFICIARIES = new Set([
  'POST /api/folders/:id/shares',
  'POST /api/vaults/:id/convert',
  'POST /api/vaults/:id/members',
]);

/**
 * A beneficiary keeps no folders, shares or shared vaults of their own: these
 * routes refuse them with 403 "beneficiary". Folders in vaults someone else
 * made (and shares them) stay open to them.
 */
export function withBeneficiaryLimits(
  db: Db,
  { accounts, auth }: { accounts: Accounts; auth: Auth },
  routes: Route[],
): Route[] {
  const vaultMaker = db.prepare<[string], { created_by: string }>(
    'SELECT created_by FROM vaults WHERE id = ?',
  );
  const isBeneficiary = (request: RequestContext): boolean =>
    accounts.byId(auth.caller(request).accountId)?.role === 'beneficiary';
  const refused = (route: Route, request: RequestContext): boolean => {
    const key = `${route.method} ${route.pattern}`;
    if (NOT_FOR_BENEFICIARIES.has(key)) return isBeneficiary(request);
    if (key !== 'POST /api/vaults/:id/folders' || !isBeneficiary(request)) return false;
    const maker = vaultMaker.get(request.params.id ?? '')?.created_by;
    return maker === auth.caller(request).accountId;
  };
  return routes.map((route) => ({
    ...route,
    handle(request) {
      if (refused(route, request)) throw new HttpError(403, 'beneficiary');
      return route.handle(request);
    },
  }));
}
