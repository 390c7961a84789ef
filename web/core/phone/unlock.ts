import type { ServiceClient } from '../api';
import type { BoxKeyPair, Bytes } from '../crypto';
import { oneTimeKey, openPhoneSealed } from './keys';
import { waitWhilePending, type PhoneStatus, type WaitOptions } from './waiting';

/** A locked device asking a phone for the master key. */
export interface PhoneUnlockRequest {
  id: string;
  expiresAt: number;
  requestPublicKey: string;
  keyPair: BoxKeyPair;
  /** Sent with every request of this unlock: {deviceId, refreshToken} from the desktop core, nothing from the App. */
  who: Record<string, unknown>;
}

export async function startPhoneUnlock(
  http: ServiceClient,
  { platform, name, who = {} }: { platform: string; name: string; who?: Record<string, unknown> },
): Promise<PhoneUnlockRequest> {
  const { keyPair, requestPublicKey } = await oneTimeKey();
  const { id, expiresAt } = await http.post<{ id: string; expiresAt: number }>(
    '/api/unlock/phone',
    {
      requestPublicKey,
      platform,
      name,
      ...who,
    },
  );
  return { id, expiresAt, requestPublicKey, keyPair, who };
}

const unlockPath = (request: { id: string }, action: string) =>
  `/api/unlock/phone/${encodeURIComponent(request.id)}/${action}`;

export function pollPhoneUnlock(
  http: ServiceClient,
  request: PhoneUnlockRequest,
): Promise<PhoneStatus> {
  return http.post<PhoneStatus>(unlockPath(request, 'poll'), request.who ?? {});
}

export async function cancelPhoneUnlock(
  http: ServiceClient,
  request: PhoneUnlockRequest,
): Promise<void> {
  await http.post(unlockPath(request, 'cancel'), request.who ?? {});
}

export type PhoneUnlockResult = { status: 'approved'; vmk: Bytes } | PhoneStatus;

/** Waits for the phone; an approval gives the master key opened with the request's pair. */
export async function waitPhoneUnlock(
  http: ServiceClient,
  request: PhoneUnlockRequest,
  options?: WaitOptions,
): Promise<PhoneUnlockResult> {
  const answer = await waitWhilePending(() => pollPhoneUnlock(http, request), options);
  if (answer.status !== 'approved') return answer;
  return { status: 'approved', vmk: await openPhoneSealed(request, answer.sealedVmk as string) };
}
