// One activity event per use of an item, signed by this device.
import { sendAuditEvents } from '../../web/core/audit';
import type { OpenContext } from './session';

const MAX_FIELD = 64;

/** A field name safe to log: at most 64 characters from A–Z, a–z, 0–9, "_", "." and "-". */
export const auditField = (field: string): string =>
  field.slice(0, MAX_FIELD).replace(/[^A-Za-z0-9_.-]/g, '_');

/** Sends one event alone; its failure is ignored. */
export async function audit(
  context: OpenContext,
  action: string,
  itemId: string,
  field: string,
  now: number,
): Promise<void> {
  try {
    await sendAuditEvents(context.http, {
      self: context.self,
      events: [{ action, itemId, field: auditField(field), at: new Date(now).toISOString() }],
    });
  } catch {
    // The activity log misses this use; the action itself went through.
  }
}
