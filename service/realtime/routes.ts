import type { Auth } from '../auth/auth';
import type { Devices } from '../devices/devices';
import { HttpError, notFound } from '../http/errors';
import { idField } from '../http/fields';
import type { Route } from '../http/router';
import type { Realtime } from './hub';

/** A ticket for the socket: for the device the bearer token speaks for, or a device of the cookie session's account. */
export function realtimeRoutes({
  auth,
  devices,
  realtime,
}: {
  auth: Auth;
  devices: Devices;
  realtime: Realtime;
}): Route[] {
  return [
    {
      method: 'POST',
      pattern: '/api/ws/ticket',
      handle(request) {
        const caller = auth.caller(request);
        const asked =
          request.body.deviceId === undefined ? undefined : idField(request.body, 'deviceId');
        if (caller.deviceId !== undefined && asked !== undefined && asked !== caller.deviceId) {
          throw new HttpError(403, 'forbidden');
        }
        const deviceId = asked ?? caller.deviceId;
        if (deviceId !== undefined && !devices.owned(caller.accountId, deviceId)) throw notFound();
        return { ticket: realtime.issueTicket({ accountId: caller.accountId, deviceId }) };
      },
    },
  ];
}
