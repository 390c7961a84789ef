import type { ServiceClient } from '../api';
import { createAccountKeys, defaultKdf, type KdfParams } from '../crypto';
import type { SignUpResult } from './types';

export interface SignUpInput {
  email: string;
  password: string;
  kdf?: KdfParams;
  /** The token of the invitation this account answers. */
  inviteToken?: string;
  /** An emergency sign-up: the request's code and the fingerprints it expects. */
  emergencyCode?: string;
  fingerprints?: unknown;
}

/** Creates the account's keys and the account; the authenticator is confirmed next. */
export async function signUp(
  http: ServiceClient,
  { email, password, kdf = defaultKdf, inviteToken, emergencyCode, fingerprints }: SignUpInput,
): Promise<SignUpResult> {
  const { record, authKey, session } = await createAccountKeys(password, kdf);
  const body: Record<string, unknown> = { email, authKey, record };
  if (inviteToken !== undefined) body.inviteToken = inviteToken;
  else if (emergencyCode !== undefined) Object.assign(body, { emergencyCode, fingerprints });
  const answer = await http.post<{ totpSecret: string; otpauthUri: string }>('/api/signup', body);
  return { totpSecret: answer.totpSecret, otpauthUri: answer.otpauthUri, keys: session };
}
