import type { ServiceContext } from '../context';
import { HttpError, notFound } from '../http/errors';
import type { Clock } from '../vaults/clock';
import type { VaultStore } from '../vaults/vaultStore';
import { publicKeyOf } from './contacts';
import { ownerOnly } from './folderShares';

export const VAULT_ROLES = ['owner', 'member', 'read'] as const;
export type VaultRole = (typeof VAULT_ROLES)[number];

const staleVault = (): HttpError => new HttpError(409, 'stale_vault');
const personalVault = (): HttpError => new HttpError(409, 'personal_vault');

export interface NewMember {
  userId: string;
  keyWrapped: string;
  role: VaultRole;
  keyVersion: number;
}

export interface VaultRotation {
  keyVersion: number;
  encryptedName: string;
  members: { userId: string; keyWrapped: string; role: VaultRole }[];
  folders: { id: string; wrappedFolderKey: string; keyVersion: number }[];
}

/** Shared vaults: converting a vault, its members, and the new vault key that removing one takes. */
export function createVaultMembers({ db }: ServiceContext, vaults: VaultStore) {
  const { access } = vaults;
  const clock: Clock = vaults.clock;
  const statements = {
    members: db.prepare<
      [string],
      { account_id: string; role: string; email: string; record: string }
    >(
      `SELECT m.account_id, m.role, a.email, a.record FROM vault_members m JOIN accounts a ON a.id = m.account_id
       WHERE m.vault_id = ? ORDER BY a.email`,
    ),
    account: db.prepare<[string], { id: string }>('SELECT id FROM accounts WHERE id = ?'),
    convert: db.prepare("UPDATE vaults SET kind = 'shared', seq = ? WHERE id = ?"),
    insertMember: db.prepare(
      'INSERT INTO vault_members (vault_id, account_id, role, key_wrapped, seq) VALUES (?, ?, ?, ?, ?)',
    ),
    // A key sealed to the account replaces any vault password the member had set.
    setMemberKey: db.prepare(
      `UPDATE vault_members SET key_wrapped = ?, role = ?, lock_kdf = NULL, locked_name = NULL, seq = ?
       WHERE vault_id = ? AND account_id = ?`,
    ),
    deleteMember: db.prepare('DELETE FROM vault_members WHERE vault_id = ? AND account_id = ?'),
    rekeyVault: db.prepare(
      'UPDATE vaults SET key_version = ?, encrypted_name = ?, seq = ? WHERE id = ?',
    ),
    folders: db.prepare<[string], { id: string; key_version: number }>(
      'SELECT id, key_version FROM folders WHERE vault_id = ?',
    ),
    rewrapFolder: db.prepare('UPDATE folders SET wrapped_folder_key = ?, seq = ? WHERE id = ?'),
    tombstone: db.prepare(
      'INSERT INTO tombstones (seq, account_id, kind, record_id) VALUES (?, ?, ?, ?)',
    ),
  };

  const member = (accountId: string, vaultId: string) => {
    const found = access.member(accountId, vaultId);
    if (!found) throw notFound();
    return found;
  };
  const owned = (accountId: string, vaultId: string) => {
    const found = member(accountId, vaultId);
    if (found.role !== 'owner') throw ownerOnly();
    return found;
  };
  const ownedShared = (accountId: string, vaultId: string) => {
    const found = owned(accountId, vaultId);
    if (found.kind !== 'shared') throw personalVault();
    return found;
  };

  return {
    convert: db.transaction((accountId: string, vaultId: string, ownerKeyWrapped: string) => {
      const found = owned(accountId, vaultId);
      if (found.kind !== 'personal') throw staleVault();
      const seq = clock.tick();
      statements.convert.run(seq, vaultId);
      statements.setMemberKey.run(ownerKeyWrapped, 'owner', seq, vaultId, accountId);
    }),

    list(accountId: string, vaultId: string) {
      member(accountId, vaultId);
      return {
        members: statements.members.all(vaultId).map((row) => ({
          userId: row.account_id,
          email: row.email,
          publicKey: publicKeyOf(row.record),
          role: row.role,
        })),
      };
    },

    add: db.transaction((accountId: string, vaultId: string, added: NewMember) => {
      const vault = ownedShared(accountId, vaultId);
      if (added.keyVersion !== vault.key_version) throw staleVault();
      if (!statements.account.get(added.userId)) throw new HttpError(404, 'no_account');
      if (access.member(added.userId, vaultId)) throw new HttpError(409, 'already_shared');
      statements.insertMember.run(
        vaultId,
        added.userId,
        added.role,
        added.keyWrapped,
        clock.tick(),
      );
    }),

    /**
     * A new vault key: the members named keep their place with the key sealed
     * to them, the others leave with a tombstone, and every folder key (itself
     * unchanged) is wrapped under the new key, at the key version it was read at.
     */
    rotate: db.transaction((accountId: string, vaultId: string, rotation: VaultRotation) => {
      const vault = ownedShared(accountId, vaultId);
      if (rotation.keyVersion !== vault.key_version) throw staleVault();
      const current = new Set(statements.members.all(vaultId).map((row) => row.account_id));
      const named = rotation.members.map((entry) => entry.userId);
      if (new Set(named).size !== named.length || named.some((id) => !current.has(id)))
        throw staleVault();
      if (!rotation.members.some((entry) => entry.role === 'owner'))
        throw new HttpError(409, 'needs_an_owner');
      const folders = new Map(
        statements.folders.all(vaultId).map((row) => [row.id, row.key_version]),
      );
      const given = rotation.folders.map((folder) => folder.id);
      if (
        new Set(given).size !== given.length ||
        given.length !== folders.size ||
        rotation.folders.some((folder) => folders.get(folder.id) !== folder.keyVersion)
      )
        throw new HttpError(409, 'stale_folders');

      const keyVersion = vault.key_version + 1;
      const seq = clock.tick();
      statements.rekeyVault.run(keyVersion, rotation.encryptedName, seq, vaultId);
      for (const entry of rotation.members)
        statements.setMemberKey.run(entry.keyWrapped, entry.role, seq, vaultId, entry.userId);
      for (const folder of rotation.folders)
        statements.rewrapFolder.run(folder.wrappedFolderKey, seq, folder.id);
      const keptIds = new Set(named);
      for (const accountId of current) {
        if (keptIds.has(accountId)) continue;
        statements.deleteMember.run(vaultId, accountId);
        statements.tombstone.run(clock.tick(), accountId, 'member', vaultId);
      }
      return { keyVersion };
    }),
  };
}

export type VaultMembers = ReturnType<typeof createVaultMembers>;
