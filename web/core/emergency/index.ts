export {
  addRequestPart,
  cancelEmergencyRequest,
  fingerprintsOf,
  getEmergencyRequest,
  listEmergencyRequests,
  normaliseRequestCode,
  requestStateText,
  startEmergency,
  type EmergencyRequest,
  type OwnEmergencyRequest,
  type RequestState,
  type StateText,
} from './requests';
export { forgetParts, storedParts, storePart, type PartStore } from './storedParts';
export {
  claimAndGrant,
  claimAsNominee,
  recoverOwnVault,
  signUpForEmergency,
  type EmergencySignUp,
  type Nomination,
  type OwnerRecord,
  type OwnRecovery,
} from './claim';
export {
  getNominee,
  listNominations,
  removeNominee,
  requestAsNominee,
  setNominee,
  type Nominee,
} from './nominee';
export {
  copyItemInto,
  exportInheritedVault,
  loadInheritedVaults,
  type ExportFile,
  type InheritedOwner,
  type InheritedVault,
} from './inherited';
