export type { FileData, OpsFolder, OpsSession, OpsVault, UploadOptions } from './types';
export {
  createVault,
  defaultFolders,
  deleteVault,
  ensurePersonalVault,
  listVaults,
  openInheritedVault,
  reloadVault,
  renameVault,
  setDestroyAfter,
  type EnsureOptions,
} from './vaults';
export {
  changeVaultPassword,
  checkVaultPassword,
  removeVaultPassword,
  setVaultPassword,
} from './vaultPassword';
export {
  createFolder,
  deleteFolder,
  listFolders,
  moveFolder,
  renameFolder,
  setFolderKeep,
} from './folders';
export { deleteItem, listItems, saveItem, type KnownValue, type SavedItem } from './items';
export { itemFitsService, itemRequestBytes, maxRequestBytes } from './itemSize';
export { getReminder, setReminder, type Reminder } from './reminders';
export { chunkCountOf, chunkOverhead, deleteFile, downloadFile, uploadFile } from './files';
export {
  addDocumentVersion,
  attachFile,
  createDocument,
  deleteDocument,
  moveItemWithFiles,
  removeAttachment,
  removeDocumentVersion,
  renameDocument,
  restoreDocumentVersion,
  trimDocumentVersions,
  type NewFile,
} from './documents';
export {
  itemFileIds,
  keepOf,
  splitVersions,
  trimVersions,
  withNewVersion,
  withoutVersion,
  withRestoredVersion,
  type VersionChange,
} from './versionRules';
