export {
  answerPhoneRequest,
  listPhoneRequests,
  type AnswerPhoneRequestInput,
  type PendingPhoneRequest,
} from './approve';
export { openPhoneSealed } from './keys';
export {
  cancelPhoneSignIn,
  phoneRequestPath,
  pollPhoneSignIn,
  startPhoneFreeSignIn,
  startPhoneSignIn,
  type PhoneFreeSignInRequest,
  type PhoneSignInRequest,
} from './signIn';
export {
  cancelPhoneUnlock,
  pollPhoneUnlock,
  startPhoneUnlock,
  waitPhoneUnlock,
  type PhoneUnlockRequest,
  type PhoneUnlockResult,
} from './unlock';
export type { PhoneStatus, WaitOptions } from './waiting';
