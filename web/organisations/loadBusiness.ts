import type { BusinessState } from '../pageKit/businessState';
import type { Session } from '../core/account';
import type { ServiceClient } from '../core/api';
import { loadBusiness as loadOrganisation, type Business } from '../core/organisations';

/** The organisation state the screens share. */
export type LoadedBusiness = BusinessState & Business;

/** The organisation's keys and policy, the recovery enrolment, and the signing key when held. */
export const loadBusiness = (http: ServiceClient, session: Session): Promise<LoadedBusiness> =>
  loadOrganisation(http, session);
