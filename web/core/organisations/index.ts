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
export { certifyMembers, createTenantKeys, type CertifyResult } from './certification';
export { listTenantMembers, type OrganisationMember } from './members';
export {
  offboardMember,
  revokeMemberShares,
  type FailedRekey,
  type MemberShare,
  type OffboardResult,
  type RekeyResult,
} from './offboarding';
