export { sodium, ready, type Sodium } from './sodium';
export {
  ACCOUNT_SIGNING_KDF_CONTEXT,
  ACCOUNT_SIGNING_SUBKEY_ID,
  AD_LABELS,
  CONTACT_PIN_KDF_CONTEXT,
  CONTACT_PIN_SUBKEY_ID,
  SAFETY_CODE_CONTEXT,
  SIGNATURE_CONTEXTS,
  chunkSize,
} from './constants';
export { CryptoError, cryptoError, cryptoFailures, type CryptoFailure } from './errors';
export {
  b64uDecode,
  b64uEncode,
  decodeB64u,
  encodeB64u,
  randomBytes,
  randomSource,
  randomKey,
  type Bytes,
} from './encoding';
export {
  newBoxKeyPair,
  openSealed,
  sealTo,
  sealToPublicKey,
  unwrapKey,
  wrapKey,
  type BoxKeyPair,
} from './wrapping';
export { decryptJson, encryptJson, openJson } from './aead';
export { blake2b, wipeBytes } from './hashing';
export {
  defaultKdf,
  deriveLoginKeys,
  derivePasswordKeys,
  maxKdf,
  minKdf,
  newKdf,
  type KdfOptions,
  type KdfParams,
  type KdfRecord,
  type LoginKeys,
  type PasswordKeys,
} from './kdf';
export {
  createAccountKeys,
  openAccountKeys,
  rewrapVmk,
  unlockAccount,
  type AccountRecord,
  type AccountSession,
} from './account';
export {
  decryptVaultName,
  encryptVaultName,
  lockVaultKey,
  newSharedVaultKey,
  newVaultKey,
  unlockVaultKey,
} from './vaultKeys';
export {
  folderNamePlain,
  newFileKey,
  newFolderKey,
  openFolderRecord,
  rekeyFolder,
  validKeep,
  type FolderKind,
  type FolderNamePlain,
  type OpenedFolder,
  type RekeyFolderInput,
  type RekeyedFolder,
} from './folderKeys';
export { fileDecryptor, fileEncryptor, type FileDecryptor, type FileEncryptor } from './fileStream';
export { checkPublicKey, contactPinKey, safetyDigest } from './contacts';
export { canonicalJson } from './canonicalJson';
export {
  newSignKeyPair,
  signDetached,
  signedMessage,
  signKeyPairFromSeed,
  verifyDetached,
  type SignedField,
  type SignKeyPair,
} from './signing';
export {
  accountSigningKey,
  checkAccountSigningKey,
  decryptDeviceName,
  devicePublicKeys,
  encryptDeviceName,
  newDeviceKeys,
  newDeviceUnlockKey,
  signAuditEvents,
  signDeviceCertificate,
  signPhoneApproval,
  signTokenNonce,
  unwrapDeviceKeys,
  unwrapWithDeviceKey,
  verifyDeviceCertificate,
  wrapDeviceKeys,
  type DeviceKeys,
  type DevicePublicKeys,
} from './devices';
export {
  newCacheKey,
  openCacheKey,
  encryptCacheEntry,
  encryptCacheText,
  decryptCacheEntry,
  openCacheEntry,
  sealCacheText,
} from './cache';
export {
  CLIP_MAX_AGE_MS,
  CLIP_MAX_SKEW_MS,
  openClip,
  sealClip,
  type ClipMessage,
  type OpenClipInput,
  type OpenedClip,
  type SealClipInput,
} from './clips';
export {
  createTenantSigningKey,
  openTenantSigningKey,
  sealTenantSeed,
  signMemberCertificate,
  signPolicy,
  signRecoveryKey,
  verifyMemberCertificate,
  verifyPolicy,
  verifyRecoveryKey,
  type MemberKeys,
  type SignedPolicy,
} from './organisation';
export {
  createRecoveryKey,
  newRequestKey,
  openRecoveryKey,
  openResealedVmk,
  recoveryWordsDigest,
  resealRecoveredVmk,
  sealRecoveryForAdmins,
  sealVmkForRecovery,
  type PublishedRecoveryKey,
} from './recovery';
