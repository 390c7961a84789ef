export {
  defaultPolicy,
  normalisePolicy,
  policyBounds,
  type Policy,
  type PolicyRules,
} from './policy';
export { loadTenantPin, saveTenantPin, type TenantPin } from './pin';
export {
  isCertified,
  loadTenant,
  loadTenantPolicy,
  type LoadedTenant,
  type PolicyProblem,
  type PolicyResult,
  type TenantKeys,
  type TenantMember,
} from './tenant';
