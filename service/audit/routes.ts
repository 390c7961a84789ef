import type { Auth } from '../auth/auth';
import { callerDevice } from '../devices/caller';
import type { Devices } from '../devices/devices';
import { HttpError, badRequest } from '../http/errors';
import { bytesField, idField, textField } from '../http/fields';
import type { Route } from '../http/router';
import { AUDIT_EVENTS_CONTEXT } from '../signatures/contexts';
import { verifyBase64url } from '../signatures/devices';
import { signedMessage } from '../signatures/signatures';
import { type Audit, type AuditEntry } from './audit';

const MAX_EVENTS = 500;
const isShortText = (value: unknown, max: number): value is string =>
  typeof value === 'string' && value.length > 0 && value.length <= max;

/** The entry for one event, or undefined for one that is not an item event. */
function entryOf(event: unknown): Omit<AuditEntry, 'accountId' | 'deviceId'> | undefined {
  if (typeof event !== 'object' || event === null) return undefined;
  const { action, itemId, field, at } = event as Record<string, unknown>;
  if (!isShortText(action, 64) || !isShortText(itemId, 128)) return undefined;
  const detail = {
    itemId,
    ...(isShortText(field, 64) ? { field } : {}),
    ...(isShortText(at, 64) ? { clientAt: at } : {}),
  };
  return { action, detail: JSON.stringify(detail) };
}

/** The account's activity log, and batches of item events, each signed by the device that saw them. */
export function auditRoutes({
  auth,
  devices,
  audit,
}: {
  auth: Auth;
  devices: Devices;
  audit: Audit;
}): Route[] {
  return [
    {
      method: 'GET',
      pattern: '/api/audit',
      handle(request) {
        const { accountId } = auth.caller(request);
        const before = request.query.get('before');
        if (before === null) return audit.page(accountId);
        if (!/^[1-9][0-9]{0,15}$/.test(before)) throw badRequest();
        return audit.page(accountId, Number(before));
      },
    },
    {
      method: 'POST',
      pattern: '/api/audit/events',
      handle(request) {
        const caller = auth.caller(request);
        const { body } = request;
        const device = callerDevice(devices, caller, idField(body, 'deviceId'));
        const text = textField(body, 'events', 512 * 1024);
        bytesField(body, 'signature', 64);
        const message = signedMessage(AUDIT_EVENTS_CONTEXT, device.id, text);
        if (!verifyBase64url(device.sign_public_key, body.signature as string, message)) {
          throw new HttpError(400, 'bad_signature');
        }
        let events: unknown;
        try {
          events = JSON.parse(text);
        } catch {
          throw badRequest();
        }
        if (!Array.isArray(events) || events.length > MAX_EVENTS) throw badRequest();
        const entries = events.flatMap((event) => {
          const entry = entryOf(event);
          return entry ? [{ ...entry, accountId: caller.accountId, deviceId: device.id }] : [];
        });
        audit.add(entries);
        return { accepted: entries.length };
      },
    },
  ];
}
