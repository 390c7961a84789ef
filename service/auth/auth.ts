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

/** Tells who sent a request: a device by its bearer token, or the App by its signed-in cookie session. */
export function createAuth(sessions: Sessions, tokens: Tokens) {
  const signedIn = (request: RequestContext): Session => {
    const session = sessions.current(request);
    if (session?.stage !== 'signed_in') throw notSignedIn();
    sessions.touch(request, session);
    return session;
  };

  return {
    signedIn,

    caller(request: RequestContext): Caller {
      const header = request.headers.authorization;
      if (header === undefined) return { accountId: signedIn(request).accountId };
      const token = /^Bearer ([A-Za-z0-9_-]+)$/.exec(header)?.[1];
      const bearer = token ? tokens.bearer(token) : undefined;
      if (!bearer) throw notSignedIn();
      if (bearer.revoked) throw deviceRevoked();
      return { accountId: bearer.accountId, deviceId: bearer.deviceId };
    },
  };
}

export type Auth = ReturnType<typeof createAuth>;
