import { ApiError, type ServiceClient } from '../api';
import { sealToPublicKey, type Bytes } from '../crypto';
import { trustedTenantOf, type Business } from './business';
import { isCertified, type TenantMember } from './tenant';

export interface Group {
  id: string;
  name: string;
  /** User ids. */
  members: string[];
}

/** A member of a group, with the keys a folder key is sealed to. */
interface GroupMemberRecord extends TenantMember {
  email: string;
  publicKey: string;
}

/** A grant waiting for a member who joined the group after the folder was granted to it. */
export interface PendingGroupSeal extends TenantMember {
  folderId: string;
  groupId: string;
  userId: string;
  publicKey: string;
  keyVersion: number;
}

/** A folder with its key, as the one who grants or seals it holds it. */
export interface GroupFolder {
  id: string;
  vaultId: string;
  key: Bytes;
  keyVersion: number;
}

/** What sealing for a later member needs of a folder the user holds. */
export type FolderAtHand = Pick<GroupFolder, 'key' | 'keyVersion'>;

export type GroupAccess = 'read' | 'write' | 'fill';

const path = encodeURIComponent;

export const listGroups = (http: ServiceClient): Promise<Group[]> =>
  http.get<Group[]>('/api/groups');

export async function createGroup(http: ServiceClient, name: string): Promise<string> {
  return (await http.post<{ id: string }>('/api/groups', { name })).id;
}

export async function addGroupMember(
  http: ServiceClient,
  groupId: string,
  userId: string,
): Promise<void> {
  await http.put(`/api/groups/${path(groupId)}/members/${path(userId)}`, {});
}

/** Takes someone out of a group; answers the shared folders whose access ended. */
export async function removeGroupMember(
  http: ServiceClient,
  groupId: string,
  userId: string,
): Promise<string[]> {
  const answer = await http.del<{ folders?: string[] }>(
    `/api/groups/${path(groupId)}/members/${path(userId)}`,
  );
  return answer.folders ?? [];
}

/** Deletes a group; answers the shared folders whose access ended. */
export async function deleteGroup(http: ServiceClient, groupId: string): Promise<string[]> {
  return (await http.del<{ folders?: string[] }>(`/api/groups/${path(groupId)}`)).folders ?? [];
}

/** Everyone who holds the folder already: the members of its vault and its grantees. */
async function holders(http: ServiceClient, me: string, folder: GroupFolder): Promise<Set<string>> {
  const [{ members }, { shares }] = await Promise.all([
    http.get<{ members: { userId: string }[] }>(`/api/vaults/${path(folder.vaultId)}/members`),
    http.get<{ shares: { granteeId: string }[] }>(`/api/folders/${path(folder.id)}/shares`),
  ]);
  return new Set([
    me,
    ...members.map((member) => member.userId),
    ...shares.map((share) => share.granteeId),
  ]);
}

/**
 * Grants a folder to a group: its key is sealed to each group member who does
 * not hold it yet, and only when every one of them carries a certificate from
 * the pinned organisation key. Answers how many members it was sealed for.
 */
export async function shareWithGroup(
  http: ServiceClient,
  session: { me: { id: string } },
  business: Pick<Business, 'tenant'>,
  folder: GroupFolder,
  groupId: string,
  access: GroupAccess,
): Promise<number> {
  const tenant = trustedTenantOf(business);
  const held = await holders(http, session.me.id, folder);
  const members = await http.get<GroupMemberRecord[]>(`/api/groups/${path(groupId)}/members`);
  const targets = members.filter((member) => !held.has(member.id));
  const uncertified: string[] = [];
  for (const target of targets)
    if (!(await isCertified(tenant, target))) uncertified.push(target.email);
  if (uncertified.length) throw new ApiError(409, 'uncertified', { emails: uncertified });
  const seals = [];
  for (const target of targets)
    seals.push({
      userId: target.id,
      sealedFolderKey: await sealToPublicKey(target.publicKey, folder.key),
    });
  await http.post(`/api/folders/${path(folder.id)}/group-grants`, {
    groupId,
    access,
    keyVersion: folder.keyVersion,
    seals,
  });
  return targets.length;
}

/** Withdraws a folder from a group; answers how many shares went. */
export async function removeGroupGrant(
  http: ServiceClient,
  folderId: string,
  groupId: string,
): Promise<number> {
  const answer = await http.del<{ revoked?: number }>(
    `/api/folders/${path(folderId)}/group-grants/${path(groupId)}`,
  );
  return answer.revoked ?? 0;
}

/**
 * Seals granted folders for members who joined their group later, when this
 * user holds the folder at its current key and the member is certified.
 * Answers how many were sealed; a seal the service refuses as stale is passed over.
 */
export async function sealGroupGrants(
  http: ServiceClient,
  business: Pick<Business, 'tenant'> | null,
  findFolder: (folderId: string) => FolderAtHand | undefined | Promise<FolderAtHand | undefined>,
): Promise<number> {
  const tenant = business?.tenant;
  if (!tenant || tenant.keyChanged) return 0;
  let sealed = 0;
  for (const pending of await http.get<PendingGroupSeal[]>('/api/group-seals')) {
    const folder = await findFolder(pending.folderId);
    if (!folder?.key || folder.keyVersion !== pending.keyVersion) continue;
    if (!(await isCertified(tenant, { ...pending, id: pending.userId }))) continue;
    try {
      await http.post('/api/group-seals', {
        folderId: pending.folderId,
        groupId: pending.groupId,
        userId: pending.userId,
        sealedFolderKey: await sealToPublicKey(pending.publicKey, folder.key),
        keyVersion: pending.keyVersion,
      });
      sealed += 1;
    } catch (error) {
      if (!(error instanceof ApiError && error.status === 409)) throw error;
    }
  }
  return sealed;
}
