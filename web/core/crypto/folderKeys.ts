import { decryptJson, encryptJson } from './aead';
import { type Bytes } from './encoding';
import { sodium } from './sodium';
import { nameOf } from './vaultKeys';
import { sealToPublicKey, unwrapKey, wrapKey } from './wrapping';

export type FolderKind = 'list' | 'folder';

export interface FolderNamePlain {
  name: string;
  kind?: 'folder';
  keep?: number;
}

/** How many versions a folder keeps: a whole number from 1 to 10. */
export function validKeep(keep: unknown): keep is number {
  return Number.isInteger(keep) && (keep as number) >= 1 && (keep as number) <= 10;
}

/** The folder's name record: `kind` only when "folder", `keep` only when valid. */
export function folderNamePlain(
  name: string,
  kind: FolderKind = 'list',
  keep?: unknown,
): FolderNamePlain {
  return { name, ...(kind === 'folder' ? { kind } : {}), ...(validKeep(keep) ? { keep } : {}) };
}

export interface NewFolderKey {
  folderKey: Bytes;
  wrappedFolderKey: string;
  encryptedName: string;
}

export async function newFolderKey(
  vaultKey: Bytes,
  folderId: string,
  name: string,
  kind: FolderKind = 'list',
  keep?: number,
): Promise<NewFolderKey> {
  const folderKey = (await sodium()).randombytes_buf(32);
  return {
    folderKey,
    wrappedFolderKey: await wrapKey(folderKey, vaultKey),
    encryptedName: await encryptJson(folderKey, folderId, folderNamePlain(name, kind, keep)),
  };
}

export interface OpenedFolder {
  folderKey: Bytes;
  name: string;
  kind: FolderKind;
  keep?: number;
}

export async function openFolderRecord(
  vaultKey: Bytes,
  folderId: string,
  record: { wrappedFolderKey: string; encryptedName: string },
): Promise<OpenedFolder> {
  const folderKey = await unwrapKey(record.wrappedFolderKey, vaultKey);
  const plain = (await decryptJson(folderKey, folderId, record.encryptedName)) as Partial<
    Record<string, unknown>
  > | null;
  const keep = plain?.keep;
  return {
    folderKey,
    name: nameOf(plain),
    kind: plain?.kind === 'folder' ? 'folder' : 'list',
    ...(validKeep(keep) ? { keep } : {}),
  };
}

export async function newFileKey(
  folderKey: Bytes,
): Promise<{ fileKey: Bytes; wrappedFileKey: string }> {
  const fileKey = (await sodium()).randombytes_buf(32);
  return { fileKey, wrappedFileKey: await wrapKey(fileKey, folderKey) };
}

export interface RekeyFolderInput {
  vaultKey: Bytes;
  folderId: string;
  oldFolderKey: Bytes;
  name: string;
  kind?: FolderKind;
  keep?: number;
  items: { id: string; sealed: string }[];
  wrappedFileKeys: { id: string; wrapped: string }[];
  /** grantee id → base64url account public key */
  remainingGranteePublicKeys: Record<string, string>;
}

export interface RekeyedFolder extends NewFolderKey {
  items: { id: string; sealed: string }[];
  wrappedFileKeys: { id: string; wrapped: string }[];
  /** grantee id → the new folder key sealed to that grantee */
  shares: Record<string, string>;
}

/** A fresh folder key for a folder whose share was withdrawn, with everything under it re-encrypted. */
export async function rekeyFolder(input: RekeyFolderInput): Promise<RekeyedFolder> {
  const { vaultKey, folderId, oldFolderKey, name, kind = 'list', keep } = input;
  const fresh = await newFolderKey(vaultKey, folderId, name, kind, keep);
  const items = [];
  for (const { id, sealed } of input.items) {
    const value = await decryptJson(oldFolderKey, id, sealed);
    items.push({ id, sealed: await encryptJson(fresh.folderKey, id, value) });
  }
  const wrappedFileKeys = [];
  for (const { id, wrapped } of input.wrappedFileKeys) {
    wrappedFileKeys.push({
      id,
      wrapped: await wrapKey(await unwrapKey(wrapped, oldFolderKey), fresh.folderKey),
    });
  }
  const shares: Record<string, string> = {};
  for (const [granteeId, publicKey] of Object.entries(input.remainingGranteePublicKeys)) {
    shares[granteeId] = await sealToPublicKey(publicKey, fresh.folderKey);
  }
  return { ...fresh, items, wrappedFileKeys, shares };
}
