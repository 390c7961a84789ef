import { unlockAccount } from '../crypto';
import { makeSession } from './makeSession';
import type { AccountInfo, Session, SignInStep } from './types';

/** Opens the account with the password's key once the second factor has let it in. */
export async function sessionFromSignIn(step: SignInStep, info: AccountInfo): Promise<Session> {
  return makeSession(info, await unlockAccount(step.kek, info.record));
}
