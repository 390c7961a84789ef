import type { ServiceContext } from '../context';
import type { Devices } from '../devices/devices';
import type { Clock } from '../vaults/clock';
import type { Tenants } from './tenants';

export interface Offboarded {
  /** Device ids that were signed out. */
  deviceIds: string[];
  /** Folders shared with the member, and vaults of others it was a member of. */
  folders: string[];
  vaults: string[];
  /** Everyone who could read one of those, the member included. */
  touched: string[];
}

/**
 * Takes a member out of the organisation in one transaction: its shares,
 * group memberships, memberships of vaults it does not own, devices and
 * sessions go; its own vaults stay. Answers what it could open, so that the
 * owners can give those a new key.
 */
export function createOffboarding(
  { db }: ServiceContext,
  { tenants, devices, clock }: { tenants: Tenants; devices: Devices; clock: Clock },
) {
  const shares = db.prepare<[string], { folder_id: string }>(
    'SELECT folder_id FROM folder_shares WHERE account_id = ? ORDER BY folder_id',
  );
  const memberships = db.prepare<[string], { vault_id: string }>(
    `SELECT vault_id FROM vault_members WHERE account_id = ? AND role <> 'owner' ORDER BY vault_id`,
  );
  const folderAudience = db.prepare<[string, string], { account_id: string }>(
    `SELECT m.account_id FROM folders f JOIN vault_members m ON m.vault_id = f.vault_id WHERE f.id = ?
     UNION SELECT account_id FROM folder_shares WHERE folder_id = ?`,
  );
  const vaultAudience = db.prepare<[string], { account_id: string }>(
    'SELECT account_id FROM vault_members WHERE vault_id = ?',
  );
  const dropShares = db.prepare('DELETE FROM folder_shares WHERE account_id = ?');
  const dropMembership = db.prepare(
    'DELETE FROM vault_members WHERE account_id = ? AND vault_id = ?',
  );
  const dropGroups = db.prepare('DELETE FROM group_members WHERE account_id = ?');
  const dropSessions = db.prepare('DELETE FROM sessions WHERE account_id = ?');
  const tombstone = db.prepare(
    'INSERT INTO tombstones (seq, account_id, kind, record_id) VALUES (?, ?, ?, ?)',
  );

  return {
    offboard(tenantId: string, accountId: string): Offboarded {
      return db.transaction(() => {
        const folders = shares.all(accountId).map((row) => row.folder_id);
        const vaults = memberships.all(accountId).map((row) => row.vault_id);
        const touched = new Set<string>([accountId]);
        for (const id of folders)
          for (const row of folderAudience.all(id, id)) touched.add(row.account_id);
        for (const id of vaults)
          for (const row of vaultAudience.all(id)) touched.add(row.account_id);

        dropShares.run(accountId);
        for (const id of folders) tombstone.run(clock.tick(), accountId, 'share', id);
        for (const id of vaults) {
          dropMembership.run(accountId, id);
          tombstone.run(clock.tick(), accountId, 'member', id);
        }
        dropGroups.run(accountId);
        dropSessions.run(accountId);
        const deviceIds = devices
          .list(accountId)
          .filter((device) => device.revoked_at === null && devices.revoke(device.id))
          .map((device) => device.id);
        tenants.leave(tenantId, accountId);
        return { deviceIds, folders, vaults, touched: [...touched] };
      })();
    },
  };
}
