import type { ServiceContext } from '../context';

export interface AuditEntry {
  accountId: string;
  deviceId: string;
  action: string;
  /** What the event says beyond its action, as JSON text. */
  detail: string;
}

/** The account's activity log; it holds no item contents. */
export function createAudit({ db, now }: ServiceContext) {
  const insert = db.prepare(
    `INSERT INTO audit_events (account_id, device_id, action, detail, received_at)
     VALUES (@accountId, @deviceId, @action, @detail, @receivedAt)`,
  );
  return {
    add(entries: readonly AuditEntry[]): void {
      db.transaction(() => {
        for (const entry of entries) insert.run({ ...entry, receivedAt: now() });
      })();
    },
  };
}
