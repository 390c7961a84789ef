import type { Db } from '../db/schema';
import type { Clock } from '../vaults/clock';

/**
 * Removes a vault with its folders, items, files and chunks, reminders and
 * shares (they go with it by cascade), leaving tombstones for its members and
 * the people its folders were shared with. `flush` then moves the deletion
 * into the database file and empties the write-ahead log, so the removed
 * bytes do not linger there (the database overwrites freed space).
 */
export function createVaultRemoval(db: Db, clock: Clock) {
  const statements = {
    members: db.prepare<[string], { account_id: string }>(
      'SELECT account_id FROM vault_members WHERE vault_id = ?',
    ),
    grantees: db.prepare<[string], { account_id: string; folder_id: string }>(
      'SELECT s.account_id, s.folder_id FROM folder_shares s JOIN folders f ON f.id = s.folder_id WHERE f.vault_id = ?',
    ),
    deleteVault: db.prepare('DELETE FROM vaults WHERE id = ?'),
    tombstone: db.prepare(
      'INSERT INTO tombstones (seq, account_id, kind, record_id) VALUES (?, ?, ?, ?)',
    ),
  };
  return {
    /** Runs inside the caller's transaction. */
    remove(vaultId: string): void {
      for (const { account_id } of statements.members.all(vaultId))
        statements.tombstone.run(clock.tick(), account_id, 'member', vaultId);
      for (const share of statements.grantees.all(vaultId))
        statements.tombstone.run(clock.tick(), share.account_id, 'share', share.folder_id);
      statements.deleteVault.run(vaultId);
    },
    /** After the transaction: the log's pages go into the file and the log is emptied. */
    flush(): void {
      if (db.inTransaction || db.memory) return;
      db.pragma('wal_checkpoint(TRUNCATE)');
    },
  };
}

export type VaultRemoval = ReturnType<typeof createVaultRemoval>;
