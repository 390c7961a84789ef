import type { ServiceClient } from '../api';
import { defaultKdf, deriveLoginKeys, rewrapVmk, type KdfParams } from '../crypto';
import type { Session } from './types';

/**
 * Wraps the master key under a new password. The session that comes back is
 * the same one with only the record's kdf and wrapped key replaced, so every
 * other member (opened vault keys included) carries over.
 */
export async function changeMasterPassword<S extends Session>(
  http: ServiceClient,
  session: S,
  current: string,
  next: string,
  kdf: KdfParams = defaultKdf,
): Promise<S> {
  const { record } = session.me;
  const { authKey: currentAuthKey } = await deriveLoginKeys(current, record.kdf);
  const rewrapped = await rewrapVmk(session.vmk, next, kdf);
  await http.post('/api/me/password', { currentAuthKey, ...rewrapped });
  const changed = { ...record, kdf: rewrapped.kdf, wrappedVmk: rewrapped.wrappedVmk };
  return { ...session, me: { ...session.me, record: changed } };
}
