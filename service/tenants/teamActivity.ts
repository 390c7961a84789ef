import type { ServiceContext } from '../context';

/** Entries of the team activity log per page. */
export const TEAM_ACTIVITY_PAGE = 200;

export interface TeamActivityEntry {
  id: string;
  /** When the service received the event (ISO 8601). */
  at: string;
  actorId: string;
  action: string;
  detail: { clientAt?: string; field?: string; itemId?: string };
}

/**
 * The organisation's activity log: the item events of everyone who is or was
 * a member, newest first, a page at a time.
 */
export function createTeamActivity({ db }: ServiceContext) {
  const page = db.prepare<
    [string, number],
    { id: number; account_id: string; action: string; detail: string; received_at: number }
  >(
    `SELECT e.id, e.account_id, e.action, e.detail, e.received_at FROM audit_events e
     JOIN tenant_members t ON t.account_id = e.account_id
     WHERE t.tenant_id = ? AND e.device_id IS NOT NULL AND e.id < ? ORDER BY e.id DESC LIMIT ${TEAM_ACTIVITY_PAGE}`,
  );
  return {
    page(tenantId: string, before = Number.MAX_SAFE_INTEGER): TeamActivityEntry[] {
      return page.all(tenantId, before).map((row) => ({
        id: String(row.id),
        at: new Date(row.received_at).toISOString(),
        actorId: row.account_id,
        action: row.action,
        detail: JSON.parse(row.detail) as TeamActivityEntry['detail'],
      }));
    },
  };
}
