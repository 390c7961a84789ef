export {
  checkContactKey,
  contactStatus,
  loadContactPins,
  lookupUser,
  markVerified,
  pinContact,
} from './contacts';
export { safetyCode, safetyCodeWith } from './safetyCode';
export {
  createSharedSubfolder,
  listFolderShares,
  listSharedWithMe,
  revokeFolderShare,
  revokeFolderTree,
  shareFolder,
  shareFolderTree,
  type FolderShare,
  type RekeyedShareFolder,
  type ShareableFolder,
  type SharedSubfolder,
  type SharedWithMeFolder,
  type TreeRevokeError,
} from './folderShares';
export {
  addVaultMember,
  convertToSharedVault,
  listVaultMembers,
  removeVaultMember,
  type SharedVaultLike,
  type VaultMember,
} from './vaultMembers';
export {
  isKeyChanged,
  KeyChangedError,
  type CheckedPerson,
  type ContactPin,
  type ContactPins,
  type Person,
  type ShareAccess,
  type SharingSession,
} from './types';
