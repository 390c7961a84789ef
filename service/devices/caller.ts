import type { Caller } from '../auth/auth';
import { HttpError, notFound } from '../http/errors';
import type { Devices } from './devices';

/**
 * A live device of the caller's account named by the request; a bearer token
 * may only speak for its own device.
 */
export function callerDevice(devices: Devices, caller: Caller, deviceId: string) {
  if (caller.deviceId !== undefined && caller.deviceId !== deviceId)
    throw new HttpError(403, 'forbidden');
  const device = devices.live(caller.accountId, deviceId);
  if (!device) throw notFound();
  return device;
}
