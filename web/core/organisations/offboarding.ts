import type { ServiceClient } from '../api';
import { listFolders, listVaults, type OpsVault } from '../operations';
import { removeVaultMember, revokeFolderShare } from '../sharing';
import type { OrganisationSession } from './business';

export interface MemberShare {
  kind: 'folder' | 'vault';
  id: string;
}

export interface FailedRekey extends MemberShare {
  name: string;
}

export interface RekeyResult {
  rekeyed: number;
  failed: FailedRekey[];
}

export interface OffboardResult extends RekeyResult {
  /** How many of the member's devices were signed out. */
  devices: number;
  /** Folders and vaults the member could open that other people share. */
  leftToOwners: number;
}

type Session = OrganisationSession & { vaultKeys?: Map<string, Uint8Array> };

/**
 * Gives a new key to each listed folder and vault the user owns, so the
 * member's copy of the old key opens nothing written afterwards. A failure is
 * recorded and the run goes on; what the user does not own is counted as left.
 */
async function rekeyMemberShares(
  http: ServiceClient,
  session: Session,
  userId: string,
  shares: readonly MemberShare[],
): Promise<RekeyResult & { left: number }> {
  const result = { rekeyed: 0, failed: [] as FailedRekey[], left: 0 };
  const folderIds = new Set(shares.filter((s) => s.kind === 'folder').map((s) => s.id));
  const vaultIds = shares.filter((s) => s.kind === 'vault').map((s) => s.id);
  const owned = (vaults: OpsVault[]) => vaults.filter((vault) => vault.role === 'owner');

  const vaults = folderIds.size ? owned(await listVaults(http, session)) : [];
  for (const vault of vaults) {
    if (folderIds.size === 0) break;
    let folders;
    try {
      folders = await listFolders(http, vault);
    } catch {
      continue;
    }
    for (const folder of folders) {
      if (!folderIds.delete(folder.id)) continue;
      try {
        await revokeFolderShare(http, session, vault, folder, userId);
        result.rekeyed += 1;
      } catch {
        result.failed.push({ kind: 'folder', id: folder.id, name: folder.name });
      }
    }
  }
  result.left += folderIds.size;

  if (vaultIds.length) {
    const vaults = new Map(owned(await listVaults(http, session)).map((v) => [v.id, v]));
    for (const id of vaultIds) {
      const vault = vaults.get(id);
      if (!vault) {
        result.left += 1;
        continue;
      }
      try {
        await removeVaultMember(http, session, vault, userId);
        result.rekeyed += 1;
      } catch {
        result.failed.push({ kind: 'vault', id, name: vault.name });
      }
    }
  }
  return result;
}

/** Re-keys the listed folders and vaults again, as after an offboarding whose re-keys failed. */
export async function revokeMemberShares(
  http: ServiceClient,
  session: Session,
  userId: string,
  shares: readonly MemberShare[],
): Promise<RekeyResult> {
  const { rekeyed, failed } = await rekeyMemberShares(http, session, userId, shares);
  return { rekeyed, failed };
}

/**
 * Takes a member out of the organisation: the service removes their devices,
 * groups, shares and memberships, and the user gives a new key to what they
 * own of it.
 */
export async function offboardMember(
  http: ServiceClient,
  session: Session,
  userId: string,
): Promise<OffboardResult> {
  const answer = await http.post<{ devices?: number; folders?: string[]; vaults?: string[] }>(
    `/api/tenant/members/${encodeURIComponent(userId)}/offboard`,
    {},
  );
  const shares: MemberShare[] = [
    ...(answer.folders ?? []).map((id) => ({ kind: 'folder' as const, id })),
    ...(answer.vaults ?? []).map((id) => ({ kind: 'vault' as const, id })),
  ];
  const { rekeyed, failed, left } = await rekeyMemberShares(http, session, userId, shares);
  return { devices: answer.devices ?? 0, rekeyed, leftToOwners: left, failed };
}
