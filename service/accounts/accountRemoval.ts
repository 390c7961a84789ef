import type { ServiceContext } from '../context';
import type { Clock } from '../vaults/clock';

interface MembershipRow {
  vault_id: string;
  role: string;
  others: number;
  other_owners: number;
}

/**
 * Carries out the deletions that are due: the account goes with everything
 * only it holds. A vault it shares stays with its other members, who all
 * become owners when the account was its only owner; a vault nobody else is
 * in goes with it, and whoever was granted one of its folders loses the share.
 */
export function createAccountRemoval({ db, now }: ServiceContext, clock: Clock) {
  const statements = {
    due: db.prepare<[number], { id: string }>(
      'SELECT id FROM accounts WHERE deletion_due_at IS NOT NULL AND deletion_due_at <= ?',
    ),
    memberships: db.prepare<[string, string, string], MembershipRow>(
      `SELECT m.vault_id, m.role,
              (SELECT COUNT(*) FROM vault_members o WHERE o.vault_id = m.vault_id AND o.account_id <> ?) AS others,
              (SELECT COUNT(*) FROM vault_members o WHERE o.vault_id = m.vault_id AND o.account_id <> ?
                 AND o.role = 'owner') AS other_owners
       FROM vault_members m WHERE m.account_id = ?`,
    ),
    promoteOthers: db.prepare(
      "UPDATE vault_members SET role = 'owner', seq = ? WHERE vault_id = ? AND account_id <> ?",
    ),
    heir: db.prepare<[string, string], { account_id: string }>(
      `SELECT account_id FROM vault_members WHERE vault_id = ? AND account_id <> ?
       ORDER BY role = 'owner' DESC, account_id LIMIT 1`,
    ),
    createdBy: db.prepare('UPDATE vaults SET created_by = ?, seq = ? WHERE id = ?'),
    createdElsewhere: db.prepare<[string], { id: string }>(
      'SELECT id FROM vaults WHERE created_by = ?',
    ),
    grantees: db.prepare<[string, string], { account_id: string; folder_id: string }>(
      `SELECT s.account_id, s.folder_id FROM folder_shares s JOIN folders f ON f.id = s.folder_id
       WHERE f.vault_id = ? AND s.account_id <> ?`,
    ),
    deleteVault: db.prepare('DELETE FROM vaults WHERE id = ?'),
    tombstone: db.prepare(
      'INSERT INTO tombstones (seq, account_id, kind, record_id) VALUES (?, ?, ?, ?)',
    ),
    deleteAccount: db.prepare('DELETE FROM accounts WHERE id = ?'),
  };

  const removeAccount = db.transaction((accountId: string) => {
    for (const vault of statements.memberships.all(accountId, accountId, accountId)) {
      if (vault.others === 0) {
        for (const share of statements.grantees.all(vault.vault_id, accountId))
          statements.tombstone.run(clock.tick(), share.account_id, 'share', share.folder_id);
        statements.deleteVault.run(vault.vault_id);
        continue;
      }
      if (vault.other_owners === 0)
        statements.promoteOthers.run(clock.tick(), vault.vault_id, accountId);
    }
    // A vault that stays must not go with the account that made it.
    for (const { id } of statements.createdElsewhere.all(accountId)) {
      const heir = statements.heir.get(id, accountId);
      if (heir) statements.createdBy.run(heir.account_id, clock.tick(), id);
    }
    statements.deleteAccount.run(accountId);
  });

  return {
    /** Removes every account whose deletion is due; answers how many went. */
    removeDue(): number {
      const due = statements.due.all(now());
      for (const { id } of due) removeAccount(id);
      return due.length;
    },
  };
}

export type AccountRemoval = ReturnType<typeof createAccountRemoval>;
