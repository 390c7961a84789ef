import { createResellers, type ResellerChecklist } from '../resellers/resellers';
import type { TestService } from './testService';

/** Makes `resellerId` the reseller of the given accounts and publishes these checklists. */
export function seedResellerChecklists(
  service: TestService,
  resellerId: string,
  accounts: readonly { id: string }[],
  checklists: readonly ResellerChecklist[],
): void {
  const resellers = createResellers(service);
  resellers.addReseller(resellerId, `Reseller ${resellerId}`);
  for (const account of accounts) resellers.addCustomer(resellerId, account.id);
  resellers.publishChecklists(resellerId, checklists);
}
