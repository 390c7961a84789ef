import { HttpError, notSignedIn } from '../http/errors';
import type { RequestContext } from '../http/router';
import type { Session, Sessions } from '../sessions/sessions';
import type { Tokens } from '../tokens/tokens';

export interface Caller {
  accountId: string;
  /** Set when the request came with a device's bearer token. */
  deviceId?: string;
}

export const deviceRevoked = (): HttpError => new HttpError(401, 'device_revoked');

export interface CallerOptions {
  /** The few requests an account whose deletion is pending may still make. */
  whileBeingDeleted?: boolean;
  /**
   * The few requests a suspended account may still make: reading its own
   * state, seeing and stopping emergency requests for its vault, signing out.
   */
  whileSuspended?: boolean;
}

/** What keeps an account from its vaults for now. */
export interface AccountHold {
  beingDeleted: boolean;
  suspended: boolean;
}

/**
 * Tells who sent a request: a device by its bearer token, or the App by its
 * signed-in cookie session. An account whose deletion is pending is refused
 * with 403 "account_pending_deletion", and a suspended one with 403
 * "account_suspended", unless the route allows it.
 */
export function createAuth(
  sessions: Sessions,
  tokens: Tokens,
  holdOf: (accountId: string) => AccountHold,
) {
  const cookieSession = (request: RequestContext): Session => {
    const session = sessions.current(request);
    if (session?.stage !== 'signed_in') throw notSignedIn();
    sessions.touch(request, session);
    return session;
  };

  const identify = (request: RequestContext): Caller => {
    const header = request.headers.authorization;
    if (header === undefined) return { accountId: cookieSession(request).accountId };
    const token = /^Bearer ([A-Za-z0-9_-]+)$/.exec(header)?.[1];
    const bearer = token ? tokens.bearer(token) : undefined;
    if (!bearer) throw notSignedIn();
    if (bearer.revoked) throw deviceRevoked();
    return { accountId: bearer.accountId, deviceId: bearer.deviceId };
  };

  const admit = <T extends { accountId: string }>(caller: T, options: CallerOptions): T => {
    const hold = holdOf(caller.accountId);
    if (!options.whileBeingDeleted && hold.beingDeleted)
      throw new HttpError(403, 'account_pending_deletion');
    if (!options.whileSuspended && hold.suspended) throw new HttpError(403, 'account_suspended');
    return caller;
  };

  return {
    /** The signed-in cookie session alone (never a device's token). */
    signedIn(request: RequestContext, options: CallerOptions = {}): Session {
      return admit(cookieSession(request), options);
    },

    caller(request: RequestContext, options: CallerOptions = {}): Caller {
      return admit(identify(request), options);
    },
  };
}

export type Auth = ReturnType<typeof createAuth>;
