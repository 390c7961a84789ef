export {
  answerRecoveryRequest,
  cancelRecoveryRequest,
  certifiedRecoveryKey,
  disableTenantRecovery,
  enableTenantRecovery,
  listRecoveryRequests,
  requestMemberRecovery,
  sealRecoveryForNewAdmins,
  type RecoveryRequest,
  type RecoveryState,
  type TenantRecoveryKey,
} from './admin';
export {
  enrolRecovery,
  getRecoveryLink,
  leaveRecovery,
  pollRecoveryAnswer,
  setRecoveredPassword,
  startRecoveryLink,
  type RecoveryLink,
  type StartedRecoveryLink,
} from './member';
export { pollForRecoveryKey, recoveryPollDelay, type RecoveryPollEvents } from './poll';
export { answerWithWords, recoveryWords, wordsMatch } from './words';
