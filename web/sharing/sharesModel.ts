import type { ServiceClient } from '../core/api';
import { folderPathName, type FolderLike } from '../core/folders';
import {
  listFolderShares,
  listVaultMembers,
  loadContactPins,
  type FolderShare,
  type SharingSession,
  type VaultMember,
} from '../core/sharing';
import type { DecryptedFolder, DecryptedVault } from '../core/vault';

/** A list the user shares, with the people it is shared with. */
export interface SharedList {
  folder: DecryptedFolder & { vaultId: string; key: Uint8Array };
  vault: DecryptedVault;
  /** The names from the top folder down. */
  path: string;
  people: FolderShare[];
}

/** A shared vault the user owns, with its other members. */
export interface SharedVault {
  vault: DecryptedVault & { key: Uint8Array };
  members: VaultMember[];
}

export interface SharesOverview {
  lists: SharedList[];
  vaults: SharedVault[];
}

const accessLabels: Record<string, string> = {
  read: 'read',
  write: 'read and change',
  fill: 'sign in only',
};

/** How an access reads on the shares screen; an unknown one as it is. */
export const accessLabel = (access: string): string => accessLabels[access] ?? access;

const byName = new Intl.Collator(undefined, { numeric: true });

/**
 * Everything the user shares: the lists of vaults they hold other than as a
 * "member", which they may change, and the shared vaults they own. A list
 * whose shares cannot be read counts as not shared, and likewise a vault.
 */
export async function loadShares(
  http: ServiceClient,
  session: SharingSession,
  { vaults, folders }: { vaults: readonly DecryptedVault[]; folders: readonly DecryptedFolder[] },
): Promise<SharesOverview> {
  const vaultById = new Map(vaults.map((vault) => [vault.id, vault]));
  const pins = await loadContactPins(http, session).catch(() => undefined);
  const tree = folders.filter(
    (folder): folder is DecryptedFolder & FolderLike => folder.vaultId !== null,
  );
  const lists: SharedList[] = [];
  for (const folder of tree) {
    const vault = vaultById.get(folder.vaultId);
    if (!vault || !folder.key || folder.access !== 'write' || vault.role === 'member') continue;
    const shares = await listFolderShares(http, session, folder, pins).catch(() => []);
    const people = shares.filter((share) => share.email !== '');
    if (people.length === 0) continue;
    lists.push({
      folder: folder as SharedList['folder'],
      vault,
      path: folderPathName(tree, folder.id),
      people,
    });
  }
  lists.sort((a, b) => byName.compare(a.path, b.path));

  const shared: SharedVault[] = [];
  for (const vault of vaults) {
    if (vault.kind !== 'shared' || vault.role !== 'owner' || !vault.key) continue;
    const members = (await listVaultMembers(http, session, vault).catch(() => [])).filter(
      (member) => !member.self,
    );
    if (members.length > 0) shared.push({ vault: vault as SharedVault['vault'], members });
  }
  shared.sort((a, b) => byName.compare(a.vault.name, b.vault.name));
  return { lists, vaults: shared };
}
