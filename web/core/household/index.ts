export {
  householdRoles,
  invitableRoles,
  invite,
  listInvites,
  listMembers,
  roleLabels,
  rolesInvitableBy,
  setMemberRole,
  withdrawInvite,
  type HouseholdInvite,
  type HouseholdMember,
  type HouseholdRole,
} from './household';
