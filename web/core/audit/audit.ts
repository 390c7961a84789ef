import type { ServiceClient } from '../api';
import { signAuditEvents } from '../crypto';
import type { OwnDevice } from '../devices';

/** One use of an item, as the activity log records it. */
export interface AuditEvent {
  action: string;
  itemId: string;
  field?: string;
  /** ISO 8601 time. */
  at: string;
}

/** Sends a batch signed by this device; answers how many events the service accepted. */
export async function sendAuditEvents(
  http: ServiceClient,
  { self, events }: { self: OwnDevice; events: readonly AuditEvent[] },
): Promise<number> {
  if (events.length === 0) return 0;
  const text = JSON.stringify(events);
  const signature = await signAuditEvents(self.device, self.deviceId, text);
  const { accepted } = await http.post<{ accepted: number }>('/api/audit/events', {
    deviceId: self.deviceId,
    events: text,
    signature,
  });
  return accepted;
}
