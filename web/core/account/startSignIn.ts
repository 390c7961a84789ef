import type { ServiceClient } from '../api';
import { deriveLoginKeys, type KdfRecord } from '../crypto';
import type { SignInStep } from './types';

interface LoginAnswer {
  needTotpSetup?: boolean;
  totpSecret?: string;
  otpauthUri?: string;
  passkey?: boolean;
  phone?: boolean;
  phoneRequired?: boolean;
}

/** Checks the password with the service; the answer says which second factor comes next. */
export async function startSignIn(
  http: ServiceClient,
  email: string,
  password: string,
): Promise<SignInStep> {
  const { kdf } = await http.post<{ kdf: KdfRecord }>('/api/prelogin', { email });
  const { authKey, kek } = await deriveLoginKeys(password, kdf);
  const answer = await http.post<LoginAnswer>('/api/login', { email, authKey });
  if (answer.needTotpSetup)
    return {
      step: 'totp_setup',
      kek,
      totpSecret: answer.totpSecret ?? '',
      otpauthUri: answer.otpauthUri ?? '',
    };
  return {
    step: 'totp',
    kek,
    passkey: !!answer.passkey,
    phone: !!answer.phone,
    phoneRequired: !!answer.phoneRequired,
  };
}
