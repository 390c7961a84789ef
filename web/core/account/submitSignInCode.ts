import type { ServiceClient } from '../api';
import { sessionFromSignIn } from './sessionFromSignIn';
import type { AccountInfo, Session, SignInStep } from './types';

/** The authenticator code as the second factor, or as the first code of a set-up left unfinished. */
export async function submitSignInCode(
  http: ServiceClient,
  step: SignInStep,
  code: string,
): Promise<Session> {
  const path = step.step === 'totp_setup' ? '/api/signup/totp' : '/api/login/totp';
  return sessionFromSignIn(step, await http.post<AccountInfo>(path, { code }));
}
