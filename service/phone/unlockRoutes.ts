import type { Accounts } from '../accounts/accounts';
import { deviceRevoked, type Auth } from '../auth/auth';
import type { Devices } from '../devices/devices';
import { HttpError, notFound, notSignedIn } from '../http/errors';
import { idField, textField } from '../http/fields';
import type { RequestContext, Route } from '../http/router';
import type { Tokens } from '../tokens/tokens';
import { cookieHash, hasApprover, requestFields } from './fields';
import { MAX_WAITING, sameRequester, type PhoneRequests } from './requests';

interface Deps {
  accounts: Accounts;
  devices: Devices;
  tokens: Tokens;
  auth: Auth;
  requests: PhoneRequests;
}

interface Asker {
  accountId: string;
  deviceId?: string;
}

/**
 * Phone unlock. A locked desktop proves who it is with its device id and
 * refresh token (its access token may have run out); the App with its cookie
 * session, to which the request is then bound.
 */
export function phoneUnlockRoutes({ accounts, devices, tokens, auth, requests }: Deps): Route[] {
  const asker = (request: RequestContext): Asker => {
    const { body } = request;
    if (body.deviceId === undefined && body.refreshToken === undefined) {
      const { accountId, deviceId } = auth.caller(request);
      return { accountId, deviceId };
    }
    const deviceId = idField(body, 'deviceId');
    const device = devices.byId(deviceId);
    if (!device || !tokens.holdsRefresh(deviceId, textField(body, 'refreshToken', 128)))
      throw notSignedIn();
    if (device.revoked_at !== null) throw deviceRevoked();
    return { accountId: device.account_id, deviceId };
  };

  const ownRequest = (request: RequestContext) => {
    const who = asker(request);
    const row = requests.byId(request.params.id!);
    const owned =
      row?.kind === 'unlock' &&
      row.account_id === who.accountId &&
      (row.requester_device_id !== null
        ? row.requester_device_id === who.deviceId
        : sameRequester(row, cookieHash(request)));
    if (!owned) throw notFound();
    return row;
  };

  return [
    {
      method: 'POST',
      pattern: '/api/unlock/phone',
      handle(request) {
        const who = asker(request);
        const fields = requestFields(request.body);
        const account = accounts.byId(who.accountId);
        if (!account) throw notSignedIn();
        if (account.phone_signin_mode === 'off') throw new HttpError(403, 'phone_signin_off');
        if (!hasApprover(devices, account.id, who.deviceId)) throw new HttpError(409, 'no_phone');
        accounts.checkPhoneNotPaused(account);
        if (requests.waiting(account.id).length >= MAX_WAITING)
          throw new HttpError(429, 'too_many');
        const row = requests.add({
          kind: 'unlock',
          accountId: account.id,
          ...(who.deviceId !== undefined
            ? { requesterDeviceId: who.deviceId }
            : { requesterHash: cookieHash(request) }),
          ...fields,
          matching: false,
        });
        return { id: row.id, expiresAt: row.expires_at };
      },
    },
    {
      method: 'POST',
      pattern: '/api/unlock/phone/:id/poll',
      handle(request) {
        const row = ownRequest(request);
        const status = requests.statusOf(row);
        if (status !== 'approved') return { status };
        requests.remove(row.id);
        return { status, sealedVmk: row.sealed_vmk };
      },
    },
    {
      method: 'POST',
      pattern: '/api/unlock/phone/:id/cancel',
      handle(request) {
        requests.answer(ownRequest(request).id, 'cancelled');
        return {};
      },
    },
  ];
}
