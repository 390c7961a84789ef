import type { ServiceClient } from '../api';
import { sealToPublicKey, signPhoneApproval, type Bytes } from '../crypto';
import type { OwnDevice } from '../devices';

/** A request waiting for this device's answer, as the service lists it. */
export interface PendingPhoneRequest {
  id: string;
  requestPublicKey: string;
  /** The approval must carry the master key (password-free sign-ins and unlocks). */
  passwordFree: boolean;
  [member: string]: unknown;
}

export function listPhoneRequests(http: ServiceClient): Promise<PendingPhoneRequest[]> {
  return http.get<PendingPhoneRequest[]>('/api/login/phone-requests');
}

export interface AnswerPhoneRequestInput {
  self: OwnDevice;
  request: PendingPhoneRequest;
  approve: boolean;
  /** The matching number the user picked. */
  picked?: number | null;
  vmk?: Bytes;
}

/** Denies, or approves with this device's signature (and, when asked for, the master key sealed to the request). */
export async function answerPhoneRequest(
  http: ServiceClient,
  { self, request, approve, picked, vmk }: AnswerPhoneRequestInput,
): Promise<unknown> {
  const path = `/api/login/phone-requests/${encodeURIComponent(request.id)}`;
  if (!approve) return http.post(`${path}/deny`, {});
  if (request.passwordFree && !vmk) throw new Error('A password-free sign-in needs the vault key');
  const signature = await signPhoneApproval(
    self.device,
    self.deviceId,
    request.id,
    request.requestPublicKey,
  );
  const body: Record<string, unknown> = { signature };
  if (picked !== undefined && picked !== null) body.picked = picked;
  if (request.passwordFree) body.sealedVmk = await sealToPublicKey(request.requestPublicKey, vmk!);
  return http.post(`${path}/approve`, body);
}
