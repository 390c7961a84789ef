import type { Devices } from '../devices/devices';
import { bytesField, plainTextField } from '../http/fields';
import type { RequestContext } from '../http/router';
import { tokenHash } from '../secrets/hashing';
import { SESSION_COOKIE } from '../sessions/sessions';

/** What every phone request tells the phone about the asking device. */
export function requestFields(body: Record<string, unknown>) {
  bytesField(body, 'requestPublicKey', 32);
  return {
    requestPublicKey: body.requestPublicKey as string,
    platform: plainTextField(body, 'platform', 32),
    name: plainTextField(body, 'name', 128),
  };
}

/** Hash of a cookie's secret, or undefined without the cookie. */
export function cookieHash(request: RequestContext, name = SESSION_COOKIE): Buffer | undefined {
  const token = request.cookies.get(name);
  return token ? tokenHash(token) : undefined;
}

/** Whether some live device of the account, other than the asking one, could answer. */
export function hasApprover(
  devices: Devices,
  accountId: string,
  askingDeviceId?: string | null,
): boolean {
  return devices
    .list(accountId)
    .some((device) => device.revoked_at === null && device.id !== askingDeviceId);
}
