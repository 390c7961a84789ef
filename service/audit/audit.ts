import type { ServiceContext } from '../context';

export interface AuditEntry {
  accountId: string;
  /** The device that saw the event; null for what the service records itself. */
  deviceId: string | null;
  action: string;
  /** What the event says beyond its action, as JSON text. */
  detail: string;
}

/** Entries of the account's own activity log per page. */
export const AUDIT_PAGE = 200;

/** One entry as the account's owner reads it. */
export interface AuditListEntry {
  id: string;
  /** When the service received or recorded the event (ISO 8601). */
  at: string;
  action: string;
  detail: Record<string, unknown>;
}

/** The account's activity log; it holds no item contents. */
export function createAudit({ db, now }: ServiceContext) {
  const insert = db.prepare(
    `INSERT INTO audit_events (account_id, device_id, action, detail, received_at)
     VALUES (@accountId, @deviceId, @action, @detail, @receivedAt)`,
  );
  const page = db.prepare<
    [string, number],
    { id: number; action: string; detail: string; received_at: number }
  >(
    `SELECT id, action, detail, received_at FROM audit_events
     WHERE account_id = ? AND id < ? ORDER BY id DESC LIMIT ${AUDIT_PAGE}`,
  );
  return {
    add(entries: readonly AuditEntry[]): void {
      db.transaction(() => {
        for (const entry of entries) insert.run({ ...entry, receivedAt: now() });
      })();
    },
    /** Records one event of the service's own for the account. */
    record(accountId: string, action: string, detail: Record<string, unknown> = {}): void {
      insert.run({
        accountId,
        deviceId: null,
        action,
        detail: JSON.stringify(detail),
        receivedAt: now(),
      });
    },
    /** The account's entries newest first, those before the entry `before` when given. */
    page(accountId: string, before = Number.MAX_SAFE_INTEGER): AuditListEntry[] {
      return page.all(accountId, before).map((row) => ({
        id: String(row.id),
        at: new Date(row.received_at).toISOString(),
        action: row.action,
        detail: JSON.parse(row.detail) as Record<string, unknown>,
      }));
    },
  };
}

export type Audit = ReturnType<typeof createAudit>;
