import type { ServiceContext } from '../context';
import type { Clock } from '../vaults/clock';
import { createVaultRemoval } from './removal';

/**
 * Acts on self-destruct times. The keys of an account reach the server when
 * its owner completes a sign-in or one of its devices renews its tokens; past
 * a vault's time that destroys the vault, or, with a grace period, starts a
 * countdown. A vault whose countdown has ended is destroyed at the first
 * request after that.
 */
export function createSelfDestruct({ db, now }: ServiceContext, clock: Clock) {
  const removal = createVaultRemoval(db, clock);
  const statements = {
    owned: db.prepare<[string], { vault_id: string; destroy_after: string; grace_minutes: number }>(
      `SELECT d.vault_id, d.destroy_after, d.grace_minutes FROM vault_destroy d
       JOIN vault_members m ON m.vault_id = d.vault_id AND m.account_id = ? AND m.role = 'owner'
       WHERE d.pending_at IS NULL`,
    ),
    pending: db.prepare<[], { vault_id: string; pending_at: string }>(
      'SELECT vault_id, pending_at FROM vault_destroy WHERE pending_at IS NOT NULL',
    ),
    startCountdown: db.prepare('UPDATE vault_destroy SET pending_at = ? WHERE vault_id = ?'),
    touchVault: db.prepare('UPDATE vaults SET seq = ? WHERE id = ?'),
  };
  const due = (iso: string): boolean => Date.parse(iso) <= now();

  const keysUsedNow = db.transaction((accountId: string): number => {
    let removed = 0;
    for (const row of statements.owned.all(accountId)) {
      if (!due(row.destroy_after)) continue;
      if (row.grace_minutes > 0) {
        const ends = new Date(now() + row.grace_minutes * 60_000).toISOString();
        statements.startCountdown.run(ends, row.vault_id);
        statements.touchVault.run(clock.tick(), row.vault_id);
      } else {
        removal.remove(row.vault_id);
        removed++;
      }
    }
    return removed;
  });
  const sweepNow = db.transaction((): number => {
    let removed = 0;
    for (const row of statements.pending.all())
      if (due(row.pending_at)) {
        removal.remove(row.vault_id);
        removed++;
      }
    return removed;
  });

  return {
    /** The account's keys reached the server. */
    keysUsed(accountId: string): void {
      if (keysUsedNow(accountId) > 0) removal.flush();
    },
    /** Destroys the vaults whose countdown has ended. */
    sweep(): void {
      if (sweepNow() > 0) removal.flush();
    },
  };
}

export type SelfDestruct = ReturnType<typeof createSelfDestruct>;
