export {
  addAccountPasskey,
  listAccountPasskeys,
  passkeysSupported,
  removeAccountPasskey,
  signInWithPasskey,
  type AccountPasskey,
  type AccountPasskeys,
  type AddPasskeyInput,
  type CredentialsLike,
} from './passkeys';
export { passkeyErrorMessage } from './messages';
export {
  assertionJson,
  registrationJson,
  type AssertionJson,
  type PublicKeyCredentialLike,
  type RegistrationJson,
} from './passkeyJson';
