export { cancelDeletion } from './cancelDeletion';
export { changeMasterPassword } from './changeMasterPassword';
export { confirmSignUpTotp } from './confirmSignUpTotp';
export { fetchMe } from './fetchMe';
export { finishPhoneSignIn } from './finishPhoneSignIn';
export { getInvitation } from './getInvitation';
export { makeSession } from './makeSession';
export { openWithVmk } from './openWithVmk';
export { requestDeletion } from './requestDeletion';
export { sessionFromSignIn } from './sessionFromSignIn';
export { signOutSession } from './signOutSession';
export { signUp, type SignUpInput } from './signUp';
export { startSignIn } from './startSignIn';
export { submitSignInCode } from './submitSignInCode';
export { unlockWithPassword } from './unlockWithPassword';
export { VaultPasswordError } from './vaultPasswordError';
export type {
  AccountInfo,
  Invitation,
  OpenedKeys,
  Session,
  SessionMe,
  SignInStep,
  SignUpResult,
} from './types';
