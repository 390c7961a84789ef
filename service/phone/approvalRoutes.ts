import type { Accounts } from '../accounts/accounts';
import type { Auth, Caller } from '../auth/auth';
import type { Devices } from '../devices/devices';
import { HttpError, badRequest, notFound } from '../http/errors';
import { bytesField, textField } from '../http/fields';
import type { RequestContext, Route } from '../http/router';
import { PHONE_APPROVAL_CONTEXT } from '../signatures/contexts';
import { deviceCertified, verifyBase64url } from '../signatures/devices';
import { signedMessage } from '../signatures/signatures';
import type { PhoneRequestRow, PhoneRequests } from './requests';

interface Deps {
  accounts: Accounts;
  devices: Devices;
  auth: Auth;
  requests: PhoneRequests;
}

/** A request as the approving device is shown it. */
const shown = (row: PhoneRequestRow) => ({
  id: row.id,
  requestPublicKey: row.request_public_key,
  // Password-free sign-ins and unlocks need the master key sealed to the request.
  passwordFree: row.kind !== 'signin',
  ...(row.kind === 'unlock' ? { purpose: 'unlock' } : {}),
  platform: row.platform,
  name: row.name,
  numbers: row.choices === null ? null : (JSON.parse(row.choices) as number[]),
  createdAt: row.created_at,
  expiresAt: row.expires_at,
});

const SEALED_FORM = /^v1\.[A-Za-z0-9_-]+$/;

/**
 * The approving side: a live device of the account, certified by the account
 * signing key, signs its approval; a wrong matching number denies the request.
 */
export function phoneApprovalRoutes({ accounts, devices, auth, requests }: Deps): Route[] {
  const openRequest = (request: RequestContext, caller: Caller) => {
    const row = requests.byId(request.params.id!);
    if (!row || row.account_id !== caller.accountId) throw notFound();
    if (requests.statusOf(row) !== 'pending') throw new HttpError(409, 'not_open');
    return row;
  };

  /** The device whose signature this is: the bearer's own, or any live device of a cookie session's account. */
  const approver = (caller: Caller, row: PhoneRequestRow, signature: string) => {
    const accountKey = accounts.byId(caller.accountId)?.sign_public_key ?? null;
    const candidates =
      caller.deviceId !== undefined
        ? [devices.live(caller.accountId, caller.deviceId)]
        : devices.list(caller.accountId);
    const requestKey = Buffer.from(row.request_public_key, 'base64url');
    return candidates.find(
      (device) =>
        device !== undefined &&
        device.revoked_at === null &&
        device.id !== row.requester_device_id &&
        deviceCertified(accountKey, device) &&
        verifyBase64url(
          device.sign_public_key,
          signature,
          signedMessage(PHONE_APPROVAL_CONTEXT, device.id, row.id, requestKey),
        ),
    );
  };

  return [
    {
      method: 'GET',
      pattern: '/api/login/phone-requests',
      handle(request) {
        const caller = auth.caller(request);
        return requests
          .waiting(caller.accountId)
          .filter(
            (row) => caller.deviceId === undefined || row.requester_device_id !== caller.deviceId,
          )
          .map(shown);
      },
    },
    {
      method: 'POST',
      pattern: '/api/login/phone-requests/:id/deny',
      handle(request) {
        const caller = auth.caller(request);
        const row = openRequest(request, caller);
        if (!requests.answer(row.id, 'denied')) throw new HttpError(409, 'not_open');
        accounts.recordPhoneDenial(caller.accountId);
        return {};
      },
    },
    {
      method: 'POST',
      pattern: '/api/login/phone-requests/:id/approve',
      handle(request) {
        const caller = auth.caller(request);
        const row = openRequest(request, caller);
        const { body } = request;
        bytesField(body, 'signature', 64);
        if (!approver(caller, row, body.signature as string))
          throw new HttpError(403, 'bad_signature');
        if (row.number !== null && body.picked !== row.number) {
          requests.answer(row.id, 'denied');
          accounts.recordPhoneDenial(caller.accountId);
          throw new HttpError(409, 'wrong_number');
        }
        let sealedVmk: string | null = null;
        if (row.kind !== 'signin') {
          sealedVmk = textField(body, 'sealedVmk', 1024);
          if (!SEALED_FORM.test(sealedVmk)) throw badRequest();
        }
        if (!requests.answer(row.id, 'approved', sealedVmk)) throw new HttpError(409, 'not_open');
        accounts.clearPhoneDenials(caller.accountId);
        return {};
      },
    },
  ];
}
