import { deviceRevoked, type Auth } from '../auth/auth';
import { HttpError, badRequest, notFound } from '../http/errors';
import { bytesField, idField, plainTextField, textField } from '../http/fields';
import type { Route } from '../http/router';
import type { Realtime } from '../realtime/hub';
import type { Tenants } from '../tenants/tenants';
import type { Tokens } from '../tokens/tokens';
import { callerDevice } from './caller';
import { pushKinds, type DeviceRow, type Devices, type PushKind } from './devices';

const MAX_PUSH_TOKEN = 4096;

/** A device as listed to its account; `current` is the device the bearer token speaks for. */
const listed = (device: DeviceRow, callerDeviceId: string | undefined) => ({
  id: device.id,
  platform: device.platform,
  encryptedName: device.encrypted_name,
  boxPublicKey: device.box_public_key,
  signPublicKey: device.sign_public_key,
  certificate: device.certificate,
  createdAt: device.created_at,
  lastSeenAt: device.last_seen_at,
  revokedAt: device.revoked_at,
  current: device.id === callerDeviceId,
});

/** The organisation policy's device maximum for the account, or null when it sets none. */
function maxDevices(tenants: Tenants, accountId: string): number | null {
  const stored = tenants.ofAccount(accountId)?.policy;
  if (!stored) return null;
  const max = (JSON.parse(stored) as { policy?: { maxDevices?: unknown } }).policy?.maxDevices;
  return typeof max === 'number' && Number.isInteger(max) && max >= 1 ? max : null;
}

export function deviceRoutes({
  devices,
  tokens,
  tenants,
  auth,
  realtime,
}: {
  devices: Devices;
  tokens: Tokens;
  tenants: Tenants;
  auth: Auth;
  realtime: Realtime;
}): Route[] {
  return [
    {
      method: 'GET',
      pattern: '/api/devices',
      handle(request) {
        const { accountId, deviceId } = auth.caller(request);
        return devices.list(accountId).map((device) => listed(device, deviceId));
      },
    },
    {
      method: 'DELETE',
      pattern: '/api/devices/:id',
      handle(request) {
        // The row stays, revoked, so that the device is told why it was refused.
        const { accountId } = auth.caller(request);
        const device = devices.owned(accountId, request.params.id!);
        if (!device) throw notFound();
        if (devices.revoke(device.id)) realtime.revoked(device.id);
        return {};
      },
    },
    {
      method: 'POST',
      pattern: '/api/devices',
      handle(request) {
        const { accountId } = auth.caller(request);
        const { body } = request;
        // Keys are checked for form only: clients check certificates against the account signing key.
        bytesField(body, 'boxPublicKey', 32);
        bytesField(body, 'signPublicKey', 32);
        bytesField(body, 'certificate', 64);
        const max = maxDevices(tenants, accountId);
        const live = devices.list(accountId).filter((device) => device.revoked_at === null);
        if (max !== null && live.length >= max) throw new HttpError(409, 'device_limit', { max });
        const device = devices.add({
          id: idField(body, 'id'),
          accountId,
          platform: plainTextField(body, 'platform', 32),
          encryptedName: textField(body, 'encryptedName'),
          boxPublicKey: body.boxPublicKey as string,
          signPublicKey: body.signPublicKey as string,
          certificate: body.certificate as string,
        });
        if (!device) throw new HttpError(409, 'device_exists');
        return { id: device.id, platform: device.platform, createdAt: device.created_at };
      },
    },
    {
      method: 'PUT',
      pattern: '/api/devices/:id/push',
      handle(request) {
        // Only the device itself, by its bearer token, says where its notices go.
        const caller = auth.caller(request);
        if (caller.deviceId === undefined) throw new HttpError(403, 'forbidden');
        const device = callerDevice(devices, caller, request.params.id!);
        const { body } = request;
        const kind = textField(body, 'kind', 8);
        if (!(pushKinds as readonly string[]).includes(kind)) throw badRequest();
        const token = textField(body, 'token', MAX_PUSH_TOKEN);
        devices.setPush(device.id, kind as PushKind, token);
        return {};
      },
    },
    {
      method: 'PUT',
      pattern: '/api/devices/:id/can-approve',
      handle(request) {
        // Only the device itself, by its bearer token, says whether it can approve.
        const caller = auth.caller(request);
        if (caller.deviceId === undefined) throw new HttpError(403, 'forbidden');
        const device = callerDevice(devices, caller, request.params.id!);
        const { body } = request;
        const members = Object.keys(body);
        if (members.length !== 1 || members[0] !== 'value' || typeof body.value !== 'boolean')
          throw badRequest();
        devices.setCanApprove(device.id, body.value);
        return {};
      },
    },
    {
      method: 'POST',
      pattern: '/api/devices/:id/tokens',
      handle(request) {
        // Only a signed-in cookie session may issue tokens, and only for its own account's devices.
        const { accountId } = auth.signedIn(request);
        const device = devices.owned(accountId, request.params.id!);
        if (!device) throw notFound();
        if (device.revoked_at !== null) throw deviceRevoked();
        return tokens.issue(device.id);
      },
    },
  ];
}
