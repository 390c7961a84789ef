export type {
  FileRecord,
  FolderAccess,
  FolderRecord,
  ItemRecord,
  SharedFolderRecord,
  SyncAnswer,
  Tombstone,
  TombstoneKind,
  VaultRecord,
} from './records';
export {
  applySync,
  applyTombstones,
  dropOrphans,
  folderReachable,
  syncOnce,
  wipeSynced,
  type SyncOnceResult,
} from './applySync';
export {
  enqueueOutbox,
  outboxKey,
  readOutbox,
  type OutboxChange,
  type OutboxDelete,
  type OutboxEntry,
  type OutboxPut,
  type QueuedEntry,
} from './outbox';
export {
  fetchServerItem,
  flushOutbox,
  type FlushOptions,
  type FlushResult,
  type FolderKey,
} from './flush';
