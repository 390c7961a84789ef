import { openAccountKeys } from '../crypto';
import { openPhoneSealed, type PhoneFreeSignInRequest, type PhoneStatus } from '../phone';
import { makeSession } from './makeSession';
import type { AccountInfo, Session } from './types';

/** A password-free sign-in the phone approved: it sealed the master key to this request. */
export async function finishPhoneSignIn(
  request: PhoneFreeSignInRequest,
  status: PhoneStatus,
): Promise<Session> {
  const me = status.me as AccountInfo;
  const vmk = await openPhoneSealed(request, status.sealedVmk as string);
  return makeSession(me, await openAccountKeys(vmk, me.record));
}
