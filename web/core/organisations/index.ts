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
export { listTenantAudit, type TeamActivityEntry } from './activity';
export {
  loadBusiness,
  nextPolicyVersion,
  publishTenantPolicy,
  type Business,
  type OrganisationSession,
} from './business';
export {
  addGroupMember,
  createGroup,
  deleteGroup,
  listGroups,
  removeGroupGrant,
  removeGroupMember,
  sealGroupGrants,
  shareWithGroup,
  type Group,
  type GroupAccess,
  type GroupFolder,
  type PendingGroupSeal,
} from './groups';
export { listTenantMembers, type OrganisationMember } from './members';
