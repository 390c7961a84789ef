import { ApiError, type ServiceClient } from '../api';
import {
  decryptJson,
  openSealed,
  rekeyFolder,
  sealToPublicKey,
  validKeep,
  type Bytes,
  type FolderKind,
} from '../crypto';
import { folderSubtree, type FolderLike } from '../folders';
import { createFolder, type OpsFolder, type OpsVault } from '../operations';
import { checkContactKey, contactStatus, loadContactPins } from './contacts';
import {
  isKeyChanged,
  type CheckedPerson,
  type ContactPins,
  type Person,
  type ShareAccess,
  type SharingSession,
} from './types';

/** What sharing needs of a folder. */
export interface ShareableFolder extends FolderLike {
  key: Bytes;
  keyVersion: number;
  kind?: FolderKind;
  keep?: number;
}

/** One person a folder is shared with, with their key status. */
export interface FolderShare extends CheckedPerson {
  granteeId: string;
  access: string;
  /** Set when the share comes through an organisation group. */
  groupId: string | null;
}

interface ShareRecord {
  granteeId: string;
  email: string;
  publicKey: string;
  access: string;
  groupId?: string | null;
}

const personOf = (share: ShareRecord): Person => ({
  id: share.granteeId,
  email: share.email,
  publicKey: share.publicKey,
});

const sharesOf = async (http: ServiceClient, folderId: string): Promise<ShareRecord[]> =>
  (await http.get<{ shares: ShareRecord[] }>(`/api/folders/${folderId}/shares`)).shares;

export async function shareFolder(
  http: ServiceClient,
  session: SharingSession,
  folder: ShareableFolder,
  person: Person,
  access: ShareAccess,
  pins?: ContactPins,
): Promise<CheckedPerson> {
  const checked = await checkContactKey(http, session, person, pins);
  await http.post(`/api/folders/${folder.id}/shares`, {
    granteeId: person.id,
    sealedFolderKey: await sealToPublicKey(person.publicKey, folder.key),
    access,
    keyVersion: folder.keyVersion,
  });
  return checked;
}

export async function listFolderShares(
  http: ServiceClient,
  session: SharingSession,
  folder: { id: string },
  pins?: ContactPins,
): Promise<FolderShare[]> {
  const records = await sharesOf(http, folder.id);
  const known = pins ?? (await loadContactPins(http, session));
  const listed: FolderShare[] = [];
  for (const share of records) {
    const status = await contactStatus(http, session, personOf(share), known);
    listed.push({
      ...status,
      granteeId: share.granteeId,
      access: share.access,
      groupId: share.groupId ?? null,
    });
  }
  return listed;
}

/** The folder with the key and key version it has after a re-key. */
export type RekeyedShareFolder<F> = F & { key: Bytes; keyVersion: number };

/**
 * Stops one person's access: the folder gets a new key, everything in it is
 * encrypted again, and the new key is sealed to everyone else it is shared with.
 * The service takes it only when nothing changed meanwhile.
 */
export async function revokeFolderShare<F extends ShareableFolder>(
  http: ServiceClient,
  session: SharingSession,
  vault: { key: Bytes | null },
  folder: F,
  granteeId: string,
): Promise<RekeyedShareFolder<F>> {
  if (!vault.key) throw new ApiError(423, 'vault_locked');
  const pins = await loadContactPins(http, session);
  const remaining = (await sharesOf(http, folder.id)).filter(
    (share) => share.granteeId !== granteeId,
  );
  const publicKeys: Record<string, string> = {};
  for (const share of remaining) {
    await checkContactKey(http, session, personOf(share), pins);
    publicKeys[share.granteeId] = share.publicKey;
  }
  const listed = await http.get<{
    keyVersion: number;
    items: { id: string; version: number; ciphertext: string }[];
  }>(`/api/folders/${folder.id}/items`);
  if (listed.keyVersion !== folder.keyVersion) throw new ApiError(409, 'stale_key');
  const { files } = await http.get<{ files: { id: string; wrappedFileKey: string }[] }>(
    `/api/folders/${folder.id}/files`,
  );
  const rekeyed = await rekeyFolder({
    vaultKey: vault.key,
    folderId: folder.id,
    oldFolderKey: folder.key,
    name: folder.name,
    ...(folder.kind ? { kind: folder.kind } : {}),
    ...(validKeep(folder.keep) ? { keep: folder.keep } : {}),
    items: listed.items.map((item) => ({ id: item.id, sealed: item.ciphertext })),
    wrappedFileKeys: files.map((file) => ({ id: file.id, wrapped: file.wrappedFileKey })),
    remainingGranteePublicKeys: publicKeys,
  });
  const versions = new Map(listed.items.map((item) => [item.id, item.version]));
  const answer = await http.post<{ keyVersion: number }>(`/api/folders/${folder.id}/rotate`, {
    keyVersion: folder.keyVersion,
    wrappedFolderKey: rekeyed.wrappedFolderKey,
    encryptedName: rekeyed.encryptedName,
    // Each item names the version it was read at, so an edit made meanwhile is never overwritten.
    items: rekeyed.items.map((item) => ({
      id: item.id,
      ciphertext: item.sealed,
      version: versions.get(item.id),
    })),
    files: rekeyed.wrappedFileKeys.map((file) => ({ id: file.id, wrappedFileKey: file.wrapped })),
    shares: remaining.map((share) => ({
      granteeId: share.granteeId,
      sealedFolderKey: rekeyed.shares[share.granteeId],
      access: share.access,
    })),
  });
  return { ...folder, key: rekeyed.folderKey, keyVersion: answer.keyVersion };
}

/** The folder first, then the folders below it depth first, children in name order. */
function sharingOrder<F extends FolderLike>(folders: readonly F[], folder: F): F[] {
  const byId = new Map(folders.map((known) => [known.id, known]));
  byId.set(folder.id, folder);
  return folderSubtree([...byId.values()], folder.id).map((id) => byId.get(id)!);
}

export async function shareFolderTree<F extends ShareableFolder>(
  http: ServiceClient,
  session: SharingSession,
  folders: readonly F[],
  folder: F,
  person: Person,
  access: ShareAccess,
): Promise<{ shared: number }> {
  const pins = await loadContactPins(http, session);
  let shared = 0;
  for (const each of sharingOrder(folders, folder)) {
    try {
      await shareFolder(http, session, each, person, access, pins);
      shared += 1;
    } catch (error) {
      if ((error as { code?: unknown }).code !== 'already_shared') throw error;
    }
  }
  return { shared };
}

/** A revocation from a tree that stopped midway: `rekeyed` holds the folders already done. */
export type TreeRevokeError = Error & { rekeyed: unknown[] };

/** Revokes the person from the folder and every folder below it they hold, deepest first. */
export async function revokeFolderTree<F extends ShareableFolder>(
  http: ServiceClient,
  session: SharingSession,
  vault: { key: Bytes | null },
  folders: readonly F[],
  folder: F,
  granteeId: string,
): Promise<RekeyedShareFolder<F>[]> {
  const rekeyed: RekeyedShareFolder<F>[] = [];
  for (const each of sharingOrder(folders, folder).reverse()) {
    try {
      const shares = await sharesOf(http, each.id);
      if (!shares.some((share) => share.granteeId === granteeId)) continue;
      rekeyed.push(await revokeFolderShare(http, session, vault, each, granteeId));
    } catch (error) {
      const failure = (
        error instanceof Error ? error : new Error(String(error))
      ) as TreeRevokeError;
      failure.rekeyed = rekeyed;
      throw failure;
    }
  }
  return rekeyed;
}

export interface SharedSubfolder {
  folder: OpsFolder;
  /** E-mails of people whose key changed: the new folder is not shared with them. */
  skipped: string[];
  /** A share of the parent came through a group, which the new folder does not copy. */
  viaGroup: boolean;
  /** The failure that ended the copying of the parent's shares, if any. */
  error: unknown;
}

/** Makes a folder under a shared folder and shares it with the people the parent is shared with. */
export async function createSharedSubfolder(
  http: ServiceClient,
  session: SharingSession,
  vault: OpsVault,
  parent: ShareableFolder,
  name: string,
  kind: FolderKind = parent.kind ?? 'list',
): Promise<SharedSubfolder> {
  const folder = await createFolder(http, vault, name, parent.id, kind);
  const result: SharedSubfolder = { folder, skipped: [], viaGroup: false, error: undefined };
  try {
    const pins = await loadContactPins(http, session);
    for (const share of await listFolderShares(http, session, parent, pins)) {
      if (share.groupId !== null) {
        result.viaGroup = true;
        continue;
      }
      if (share.keyChanged) {
        result.skipped.push(share.email);
        continue;
      }
      try {
        await shareFolder(http, session, folder, share, share.access as ShareAccess, pins);
      } catch (error) {
        if (!isKeyChanged(error)) throw error;
        result.skipped.push(share.email);
      }
    }
  } catch (error) {
    result.error = error;
  }
  return result;
}

/** A folder someone else shares with the user, opened. */
export interface SharedWithMeFolder {
  id: string;
  name: string;
  kind: FolderKind;
  keep?: number;
  key: Bytes;
  keyVersion: number;
  readOnly: boolean;
  fillOnly: boolean;
  access: string;
  sharedBy: string;
  shared: true;
  parentId: string | null;
}

interface SharedRecord {
  folderId: string;
  sealedFolderKey: string;
  encryptedName: string;
  keyVersion: number;
  access: string;
  sharedBy?: string | null;
  parentId?: string | null;
}

const byNameNumeric = new Intl.Collator(undefined, { numeric: true });

export async function listSharedWithMe(
  http: ServiceClient,
  session: SharingSession,
): Promise<SharedWithMeFolder[]> {
  const { shared } = await http.get<{ shared: SharedRecord[] }>('/api/shared-with-me');
  const opened: SharedWithMeFolder[] = [];
  for (const record of shared) {
    const key = await openSealed(record.sealedFolderKey, session.keyPair);
    const plain = (await decryptJson(key, record.folderId, record.encryptedName)) as Record<
      string,
      unknown
    > | null;
    const keep = plain?.keep;
    opened.push({
      id: record.folderId,
      name: typeof plain?.name === 'string' ? plain.name : '',
      kind: plain?.kind === 'folder' ? 'folder' : 'list',
      ...(validKeep(keep) ? { keep } : {}),
      key,
      keyVersion: record.keyVersion,
      readOnly: record.access !== 'write',
      fillOnly: record.access === 'fill',
      access: record.access,
      sharedBy: record.sharedBy ?? '',
      shared: true,
      parentId: record.parentId ?? null,
    });
  }
  return opened.sort((a, b) => byNameNumeric.compare(a.name, b.name));
}
