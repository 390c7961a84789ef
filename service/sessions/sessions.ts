import type { ServiceContext } from '../context';
import { sessionCookie } from '../http/cookies';
import type { RequestContext } from '../http/router';
import { newSecretToken, tokenHash } from '../secrets/hashing';

export const SESSION_COOKIE = 'tessalock_session';

/** A session first waits for the second factor (or its set-up), then is signed in. */
export type SessionStage = 'totp_setup' | 'totp' | 'signed_in';

const LIFETIME_MS: Record<SessionStage, number> = {
  totp_setup: 15 * 60_000,
  totp: 10 * 60_000,
  signed_in: 12 * 60 * 60_000,
};

export interface Session {
  accountId: string;
  stage: SessionStage;
  expiresAt: number;
}

interface SessionRow {
  account_id: string;
  stage: SessionStage;
  expires_at: number;
}

/** The cookie sessions of the App: the cookie holds a random token, the database its hash. */
export function createSessions(
  { db, now }: ServiceContext,
  /** Hears each completed sign-in. */
  onSignedIn?: (accountId: string) => void,
) {
  const insert = db.prepare(
    'INSERT INTO sessions (token_hash, account_id, stage, expires_at) VALUES (?, ?, ?, ?)',
  );
  const select = db.prepare<[Buffer, number], SessionRow>(
    'SELECT account_id, stage, expires_at FROM sessions WHERE token_hash = ? AND expires_at > ?',
  );
  const extend = db.prepare('UPDATE sessions SET expires_at = ? WHERE token_hash = ?');
  const remove = db.prepare('DELETE FROM sessions WHERE token_hash = ?');
  const removeExpired = db.prepare('DELETE FROM sessions WHERE expires_at <= ?');
  const removeOthers = db.prepare(
    'DELETE FROM sessions WHERE account_id = ? AND token_hash IS NOT ?',
  );

  const cookieHash = (request: RequestContext): Buffer | undefined => {
    const token = request.cookies.get(SESSION_COOKIE);
    return token ? tokenHash(token) : undefined;
  };

  const setCookie = (request: RequestContext, token: string, lifetimeMs: number): void =>
    request.setCookie(sessionCookie(SESSION_COOKIE, token, Math.floor(lifetimeMs / 1000)));

  const end = (request: RequestContext): void => {
    const hash = cookieHash(request);
    if (hash) remove.run(hash);
    request.setCookie(sessionCookie(SESSION_COOKIE, '', 0));
  };

  return {
    /** A new session under a new token; whatever session the request carried ends. */
    start(request: RequestContext, accountId: string, stage: SessionStage): void {
      const hash = cookieHash(request);
      if (hash) remove.run(hash);
      removeExpired.run(now());
      const token = newSecretToken();
      insert.run(tokenHash(token), accountId, stage, now() + LIFETIME_MS[stage]);
      setCookie(request, token, LIFETIME_MS[stage]);
      if (stage === 'signed_in') onSignedIn?.(accountId);
    },

    /** The request's unexpired session, if any. */
    current(request: RequestContext): Session | undefined {
      const hash = cookieHash(request);
      const row = hash && select.get(hash, now());
      return row
        ? { accountId: row.account_id, stage: row.stage, expiresAt: row.expires_at }
        : undefined;
    },

    /** Keeps a signed-in session alive while it is used: past half its lifetime it starts over. */
    touch(request: RequestContext, session: Session): void {
      const lifetime = LIFETIME_MS[session.stage];
      const token = request.cookies.get(SESSION_COOKIE);
      if (!token || session.expiresAt - now() > lifetime / 2) return;
      extend.run(now() + lifetime, tokenHash(token));
      setCookie(request, token, lifetime);
    },

    end,

    /** Ends every other session of the account, on whatever browser it was opened. */
    endOthers(request: RequestContext, accountId: string): void {
      removeOthers.run(accountId, cookieHash(request) ?? null);
    },
  };
}

export type Sessions = ReturnType<typeof createSessions>;
