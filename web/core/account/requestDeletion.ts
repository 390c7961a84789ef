import type { ServiceClient } from '../api';
import { deriveLoginKeys } from '../crypto';
import type { AccountInfo } from './types';

/** Asks for the account's deletion, proven by the password and a code; answers when it takes effect. */
export async function requestDeletion(
  http: ServiceClient,
  info: AccountInfo,
  password: string,
  code: string,
): Promise<number> {
  const { authKey } = await deriveLoginKeys(password, info.record.kdf);
  const answer = await http.post<{ deletionDueAt: number }>('/api/me/deletion', {
    authKey,
    totp: code,
  });
  return answer.deletionDueAt;
}
