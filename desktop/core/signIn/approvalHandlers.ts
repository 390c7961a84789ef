// This device as an approver of phone requests: what the service is told, the
// waiting requests and the answers.
import { ApiError } from '../../../web/core/api';
import type { Bytes } from '../../../web/core/crypto';
import { answerPhoneRequest, listPhoneRequests } from '../../../web/core/phone';
import type { CoreDeps } from '../context';
import { vmkFromDeviceKey } from '../deviceUnlock';
import { isRecord, localKeys, readKey, sessionKeys } from '../state';
import type { StoredAccount } from '../types';
import { deviceWords } from './opening';

const phonePlatforms = new Set(['android', 'ios']);

/** Tells the service whether this phone can approve (it holds a device key of this user); once per change. */
export async function reportApprover(deps: CoreDeps): Promise<{ reported: boolean }> {
  const { options, session } = deps;
  if (!phonePlatforms.has(deviceWords(deps).platform)) return { reported: false };
  if ((await readKey(options.session, sessionKeys.unlocked)) === undefined)
    return { reported: false };
  const open = await session.ensureOpen();
  const stored = await options.local.get([
    localKeys.account,
    localKeys.deviceKey,
    localKeys.approver,
  ]);
  const account = stored[localKeys.account] as StoredAccount | undefined;
  const key = stored[localKeys.deviceKey];
  const value = isRecord(account) && isRecord(key) && key.userId === account.userId;
  const approver = stored[localKeys.approver];
  const deviceId = open.self.deviceId;
  if (isRecord(approver) && approver.deviceId === deviceId && approver.value === value)
    return { reported: false };
  await session.signOutOn401(
    open.http.put(`/api/devices/${encodeURIComponent(deviceId)}/can-approve`, { value }),
  );
  await options.local.set({ [localKeys.approver]: { deviceId, value } });
  return { reported: true };
}

export function approvalHandlers(deps: CoreDeps) {
  const { session } = deps;

  async function pendingApprovals() {
    const open = await session.ensureOpen();
    return session.signOutOn401(listPhoneRequests(open.http));
  }

  async function answerApproval({ id, approve, picked }: Record<string, unknown>) {
    const open = await session.ensureOpen();
    const listed = await session.signOutOn401(listPhoneRequests(open.http));
    const request = listed.find((entry) => entry.id === id);
    if (!request) throw new ApiError(404, 'not_found');
    const yes = approve === true;
    let vmk: Bytes | undefined;
    if (
      yes &&
      (request.passwordFree || (request.purpose !== undefined && request.purpose !== null))
    )
      vmk = await vmkFromDeviceKey(deps);
    await session.signOutOn401(
      answerPhoneRequest(open.http, {
        self: open.self,
        request,
        approve: yes,
        picked: typeof picked === 'number' ? picked : null,
        ...(request.passwordFree && vmk ? { vmk } : {}),
      }),
    );
    return { ok: true };
  }

  return {
    reportApprover: () => reportApprover(deps),
    pendingApprovals,
    answerApproval,
  };
}
