import type { ServiceClient } from '../api';
import { makeSession } from './makeSession';
import type { AccountInfo, Session, SignUpResult } from './types';

/** Confirms the new account's authenticator with its first code; the account is then signed in. */
export async function confirmSignUpTotp(
  http: ServiceClient,
  result: SignUpResult,
  code: string,
): Promise<Session> {
  const info = await http.post<AccountInfo>('/api/signup/totp', { code });
  return makeSession(info, result.keys);
}
