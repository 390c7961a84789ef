import { openAccountKeys, type Bytes } from '../crypto';
import { makeSession } from './makeSession';
import type { AccountInfo, Session } from './types';

/** A session from a master key handed over by another device. */
export async function openWithVmk(info: AccountInfo, vmk: Bytes): Promise<Session> {
  return makeSession(info, await openAccountKeys(vmk, info.record));
}
