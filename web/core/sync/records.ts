import type { KdfRecord } from '../crypto';

/** Records as synchronisation brings them and the cache keeps them; members the client does not read are kept as they come. */
export interface VaultRecord {
  id: string;
  /** "personal": `keyWrapped` is under the master key; any other kind: sealed to the account key pair. */
  kind: string;
  role: string;
  keyVersion: number;
  keyWrapped: string;
  encryptedName: string;
  /** Set for a vault with a vault password: `keyWrapped` is then under the key made with `lockKdf`. */
  locked?: boolean;
  lockedName?: string;
  lockKdf?: KdfRecord;
}

export interface FolderRecord {
  id: string;
  vaultId: string;
  parentId?: string | null;
  wrappedFolderKey: string;
  encryptedName: string;
  keyVersion: number;
}

export type FolderAccess = 'read' | 'write' | 'fill';

/** A folder another account shares with this one, cached under the folder's id. */
export interface SharedFolderRecord {
  folderId: string;
  sealedFolderKey: string;
  encryptedName: string;
  keyVersion: number;
  access: FolderAccess;
  sharedBy: string;
  parentId?: string | null;
}

export interface ItemRecord {
  id: string;
  folderId: string;
  version: number;
  ciphertext: string;
}

export interface FileRecord {
  id: string;
  folderId: string;
}

export type TombstoneKind = 'member' | 'share' | 'folder' | 'item' | 'file';

export interface Tombstone {
  kind: TombstoneKind;
  id: string;
}

/** The answer of GET /api/sync?since=<cursor>. */
export interface SyncAnswer {
  reset?: boolean;
  tombstones?: Tombstone[];
  vaults?: VaultRecord[];
  folders?: FolderRecord[];
  shared?: SharedFolderRecord[];
  items?: ItemRecord[];
  files?: FileRecord[];
  cursor: string | number;
  prefs?: boolean;
}
