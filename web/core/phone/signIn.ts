import type { ServiceClient } from '../api';
import type { BoxKeyPair } from '../crypto';
import { oneTimeKey } from './keys';
import { waitWhilePending, type PhoneStatus, type WaitOptions } from './waiting';

/** A sign-in that a phone approves as the second factor; it carries no key. */
export interface PhoneSignInRequest {
  id: string;
  /** The matching number the user compares with the one the phone shows. */
  number: number | null;
  expiresAt: number;
  requestPublicKey: string;
}

/** A password-free sign-in: the phone seals the master key to `keyPair`, kept only in memory. */
export interface PhoneFreeSignInRequest extends PhoneSignInRequest {
  keyPair: BoxKeyPair;
  free: true;
}

interface StartAnswer {
  id: string;
  number?: number | null;
  expiresAt: number;
}

const started = (answer: StartAnswer, requestPublicKey: string): PhoneSignInRequest => ({
  id: answer.id,
  number: answer.number ?? null,
  expiresAt: answer.expiresAt,
  requestPublicKey,
});

/** Asks a phone to confirm the sign-in whose password was just checked. */
export async function startPhoneSignIn(
  http: ServiceClient,
  { platform, name }: { platform: string; name: string },
): Promise<PhoneSignInRequest> {
  const { requestPublicKey } = await oneTimeKey();
  const answer = await http.post<StartAnswer>('/api/login/phone', {
    requestPublicKey,
    platform,
    name,
  });
  return started(answer, requestPublicKey);
}

/** Asks a phone to sign in without the password and hand over the master key. */
export async function startPhoneFreeSignIn(
  http: ServiceClient,
  { email, platform, name }: { email: string; platform: string; name: string },
): Promise<PhoneFreeSignInRequest> {
  const { keyPair, requestPublicKey } = await oneTimeKey();
  const answer = await http.post<StartAnswer>('/api/login/phone-free', {
    email,
    requestPublicKey,
    platform,
    name,
  });
  return { ...started(answer, requestPublicKey), keyPair, free: true };
}

export function phoneRequestPath(request: { id: string; free?: boolean }): string {
  return `/api/login/${request.free ? 'phone-free' : 'phone'}/${encodeURIComponent(request.id)}`;
}

/** Waits for the phone's answer: "approved" with the service's members, "denied", "expired", "cancelled"… */
export function pollPhoneSignIn(
  http: ServiceClient,
  request: PhoneSignInRequest & { free?: boolean },
  options?: WaitOptions,
): Promise<PhoneStatus> {
  return waitWhilePending(() => http.get<PhoneStatus>(phoneRequestPath(request)), options);
}

export async function cancelPhoneSignIn(
  http: ServiceClient,
  request: { id: string; free?: boolean },
): Promise<void> {
  await http.post(`${phoneRequestPath(request)}/cancel`, {});
}
