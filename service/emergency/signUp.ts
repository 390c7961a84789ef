import type { ServiceContext } from '../context';
import { badRequest, notFound } from '../http/errors';
import type { Kits } from '../kits/kits';
import { createTenants } from '../tenants/tenants';
import { fingerprintsField } from './fields';
import { createRequests } from './requests';

/** A sign-up that comes to receive a released vault. */
export interface EmergencySignUp {
  /**
   * Checks the request code and the parts' fingerprints as a claim does; the
   * new account then joins the owner's household as a beneficiary.
   */
  check(
    code: unknown,
    fingerprints: unknown,
  ): { role: 'beneficiary'; join(accountId: string): void };
}

export function createEmergencySignUp(context: ServiceContext, kits: Kits): EmergencySignUp {
  const requests = createRequests(context, kits);
  const tenants = createTenants(context);
  return {
    check(code, fingerprints) {
      if (typeof code !== 'string') throw badRequest();
      const row = requests.byCode(code.trim().toUpperCase());
      if (!row || row.kind !== 'kit') throw notFound();
      requests.mustBeReleased(row);
      requests.checkParts(row, fingerprintsField({ fingerprints }));
      return {
        role: 'beneficiary',
        join(accountId) {
          tenants.join(tenants.ensure(row.owner_id).id, accountId);
        },
      };
    },
  };
}
