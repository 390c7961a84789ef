// The account handlers of the core's message table: sign-in, unlock, PIN,
// device key, phone approvals and the reveal window.
import type { CoreDeps } from '../context';
import type { Handler } from '../types';
import { approvalHandlers } from './approvalHandlers';
import { signInHandlers } from './signInHandlers';
import { unlockHandlers } from './unlockHandlers';

export function accountHandlers(deps: CoreDeps): Record<string, Handler> {
  return {
    ...signInHandlers(deps),
    ...unlockHandlers(deps).handlers,
    ...approvalHandlers(deps),
  };
}
