import { deviceRevoked } from '../auth/auth';
import type { Devices } from '../devices/devices';
import { notSignedIn } from '../http/errors';
import { bytesField, idField, textField } from '../http/fields';
import type { Route } from '../http/router';
import { TOKEN_NONCE_CONTEXT } from '../signatures/contexts';
import { signedMessage, verifySignature } from '../signatures/signatures';
import type { Tokens } from './tokens';

/** Renewal of a device's tokens: a nonce signed with the device key and the refresh token. */
export function tokenRoutes({
  devices,
  tokens,
  onRenewed,
}: {
  devices: Devices;
  tokens: Tokens;
  /** Hears the account of each device that renewed its tokens. */
  onRenewed?: (accountId: string) => void;
}): Route[] {
  const liveDevice = (id: string) => {
    const device = devices.byId(id);
    if (!device) throw notSignedIn();
    if (device.revoked_at !== null) throw deviceRevoked();
    return device;
  };

  return [
    {
      method: 'POST',
      pattern: '/api/token/nonce',
      handle({ body }) {
        const device = liveDevice(idField(body, 'deviceId'));
        return { nonce: tokens.newNonce(device.id).toString('base64url') };
      },
    },
    {
      method: 'POST',
      pattern: '/api/token/refresh',
      handle({ body }) {
        const deviceId = idField(body, 'deviceId');
        const refreshToken = textField(body, 'refreshToken', 128);
        const nonce = bytesField(body, 'nonce');
        const signature = bytesField(body, 'signature');
        const device = liveDevice(deviceId);
        const fresh = tokens.takeNonce(deviceId, nonce);
        const message = signedMessage(TOKEN_NONCE_CONTEXT, deviceId, nonce);
        const signed = verifySignature(
          Buffer.from(device.sign_public_key, 'base64url'),
          signature,
          message,
        );
        const renewed = fresh && signed ? tokens.renew(deviceId, refreshToken) : undefined;
        if (!renewed) throw notSignedIn();
        onRenewed?.(device.account_id);
        return renewed;
      },
    },
  ];
}
