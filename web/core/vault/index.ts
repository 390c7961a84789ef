export {
  createVaultClient,
  type NamedUnit,
  type NewFolder,
  type OpenUnitProof,
  type SyncRun,
  type VaultClient,
  type VaultClientOptions,
  type VaultScope,
} from './vaultClient';
export {
  filterItems,
  isSharedFolder,
  mergeItems,
  pendingChanges,
  unitOfFolder,
  type PendingChanges,
} from './itemList';
export { entriesAt, placesOf, searchTextOf, searchWanted, type SearchOrder } from './searchIndex';
export {
  SHARED_UNIT,
  decryptRecords,
  loadRecords,
  type CachedRecords,
  type DecryptedFolder,
  type DecryptedItem,
  type DecryptedVault,
  type Unit,
  type VaultView,
} from './view';
