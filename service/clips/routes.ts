import type { Auth } from '../auth/auth';
import type { ServiceContext } from '../context';
import { callerDevice } from '../devices/caller';
import type { Devices } from '../devices/devices';
import { HttpError, badRequest } from '../http/errors';
import { bytesField, idField, textField } from '../http/fields';
import type { Route } from '../http/router';
import type { Realtime } from '../realtime/hub';
import { CLIP_MESSAGE_CONTEXT } from '../signatures/contexts';
import { verifyBase64url } from '../signatures/devices';
import { signedMessage } from '../signatures/signatures';
import { createClips } from './clips';

const MAX_SEALED_CHARS = 64 * 1024;

/** Clips from one device of an account to another, signed by the sender and checked here before they are kept. */
export function clipRoutes(
  context: ServiceContext,
  { auth, devices, realtime }: { auth: Auth; devices: Devices; realtime: Realtime },
): Route[] {
  const clips = createClips(context);
  return [
    {
      method: 'POST',
      pattern: '/api/clip',
      handle(request) {
        const caller = auth.caller(request);
        const { body } = request;
        const id = idField(body, 'id');
        const sender = callerDevice(devices, caller, idField(body, 'fromDeviceId'));
        const toDeviceId = idField(body, 'toDeviceId');
        const sealed = textField(body, 'sealed', MAX_SEALED_CHARS);
        bytesField(body, 'signature', 64);
        const signature = body.signature as string;
        const target = devices.live(caller.accountId, toDeviceId);
        if (!target || target.id === sender.id) throw badRequest();
        const message = signedMessage(CLIP_MESSAGE_CONTEXT, id, sender.id, target.id, sealed);
        if (!verifyBase64url(sender.sign_public_key, signature, message))
          throw new HttpError(400, 'bad_signature');
        if (!clips.add({ id, fromDeviceId: sender.id, toDeviceId: target.id, sealed, signature })) {
          throw new HttpError(409, 'clip_exists');
        }
        realtime.notify(caller.accountId, { t: 'clip' }, { deviceId: target.id });
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/clip',
      handle(request) {
        const caller = auth.caller(request);
        const device = callerDevice(
          devices,
          caller,
          idField({ deviceId: request.query.get('deviceId') }, 'deviceId'),
        );
        devices.touch(device.id);
        return clips.take(device.id);
      },
    },
  ];
}
