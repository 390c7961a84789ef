import type { BoxKeyPair, Bytes, FolderKind, KdfRecord } from '../crypto';

/** What the operations need of the signed-in session. */
export interface OpsSession {
  vmk: Bytes;
  keyPair: BoxKeyPair;
  me: { role?: string; record: { publicKey: string } };
  /** Vault id → vault key of vaults with a vault password opened in this session. */
  vaultKeys?: Map<string, Bytes>;
}

export interface OpsVault {
  id: string;
  kind: string;
  role: string;
  keyVersion: number;
  /** null while a vault with a vault password is not opened. */
  key: Bytes | null;
  name: string;
  readOnly: boolean;
  createdByMe?: boolean;
  destroyAfter?: string | null;
  destroyGraceMinutes?: number;
  destroyPendingAt?: string | null;
  locked?: boolean;
  lockKdf?: KdfRecord;
  keyWrapped?: string;
}

export interface OpsFolder {
  id: string;
  vaultId: string;
  name: string;
  kind: FolderKind;
  keep?: number;
  key: Bytes;
  keyVersion: number;
  readOnly: boolean;
  parentId: string | null;
}

/** A blob-like object, a byte view, or anything that can become a blob. */
export type FileData = Blob | Uint8Array | BlobPart;

export interface UploadOptions {
  /** The share of chunks sent so far, after each chunk. */
  onProgress?: (done: number) => void;
}

export const newId = (): string => crypto.randomUUID();
