import type { Accounts } from '../accounts/accounts';
import type { Auth } from '../auth/auth';
import type { Db } from '../db/schema';
import { HttpError } from '../http/errors';
import type { RequestContext, Route } from '../http/router';
import { tokenHash } from '../secrets/hashing';
import type { Sessions } from '../sessions/sessions';
import type { Audit } from './audit';

/** The event a signed-in caller's successful request records, by method and pattern. */
const callerEvents: Record<string, string | ((request: RequestContext) => string)> = {
  'POST /api/me/password': 'password.changed',
  'POST /api/devices': 'device.added',
  'DELETE /api/devices/:id': 'device.revoked',
  'POST /api/devices/:id/tokens': 'device.tokens_issued',
  'POST /api/vaults': 'vault.created',
  'PUT /api/vaults/:id': 'vault.renamed',
  'PUT /api/vaults/:id/lock': 'vault.locked',
  'DELETE /api/vaults/:id/lock': 'vault.lock_removed',
  'POST /api/vaults/:id/convert': 'vault.shared',
  'POST /api/vaults/:id/members': 'vault.member_added',
  'POST /api/vaults/:id/rotate': 'vault.member_removed',
  'POST /api/folders/:id/shares': 'share.created',
  'POST /api/folders/:id/rotate': 'share.revoked',
  'DELETE /api/folders/:id': 'folder.deleted',
  'POST /api/files/:id/commit': 'file.added',
  'DELETE /api/files/:id': 'file.deleted',
  'POST /api/clip': 'clip.sent',
  'PUT /api/emergency/kit': 'kit.issued',
  'PUT /api/emergency/nominee': 'nominee.set',
  'DELETE /api/emergency/nominee': 'nominee.removed',
  'POST /api/emergency/requests/:id/cancel': 'emergency.cancelled',
};

const emailOf = (request: RequestContext): string | undefined =>
  typeof request.body.email === 'string' ? request.body.email.trim().toLowerCase() : undefined;

/**
 * Wraps the routes so that sign-ins, failed sign-ins and the account changes
 * of `callerEvents` land in the account's activity log. Only successes are
 * recorded, except for sign-in, whose refusals are recorded as failures.
 */
export function withAuditLog(
  {
    db,
    now,
    audit,
    auth,
    accounts,
    sessions,
  }: {
    db: Db;
    now: () => number;
    audit: Audit;
    auth: Auth;
    accounts: Accounts;
    sessions: Sessions;
  },
  routes: Route[],
): Route[] {
  const requestOwner = db.prepare<[Buffer], { owner_id: string }>(
    'SELECT owner_id FROM emergency_requests WHERE code_hash = ?',
  );
  /** The owner of the emergency request the path names, whoever is asking. */
  const ownerOf = (request: RequestContext): string | undefined =>
    requestOwner.get(tokenHash((request.params.code ?? '').trim().toUpperCase()))?.owner_id;
  const openNomineeRequest = db.prepare<[string, string], { id: string }>(
    `SELECT id FROM emergency_requests
     WHERE owner_id = ? AND nominee_id = ? AND kind = 'nominee' AND state = 'waiting'`,
  );
  /** Members whose vault password a new vault key will drop. */
  const lockedMembers = db.prepare<[string], { account_id: string }>(
    'SELECT account_id FROM vault_members WHERE vault_id = ? AND lock_kdf IS NOT NULL',
  );
  const stillMember = db.prepare<[string, string], { lock_kdf: string | null }>(
    'SELECT lock_kdf FROM vault_members WHERE vault_id = ? AND account_id = ?',
  );
  /** Requests whose time ran out since the last look and whose owner has not been told yet. */
  const lapsed = db.prepare<[number, number], { id: string; owner_id: string; action: string }>(
    `SELECT id, owner_id, action FROM (
       SELECT id, owner_id, 'emergency.expired' AS action FROM emergency_requests
       WHERE state = 'collecting' AND expires_at <= ?
       UNION ALL
       SELECT id, owner_id, 'emergency.released' AS action FROM emergency_requests
       WHERE state = 'waiting' AND release_at <= ?
     ) AS due
     WHERE NOT EXISTS (
       SELECT 1 FROM audit_events
       WHERE account_id = due.owner_id AND device_id IS NULL AND action = due.action
         AND json_extract(detail, '$.request') = due.id
     )`,
  );
  /** Releases and expiries happen with time alone; they are recorded before the next request. */
  const recordLapsed = () => {
    const time = now();
    for (const row of lapsed.all(time, time)) {
      audit.record(row.owner_id, row.action, { request: row.id });
    }
  };
  /** Refusals of the owner's own recovery, recorded in the owner's log. */
  const recoveryRefusals = new Set(['bad_code', 'parts_required']);
  /** The steps of an emergency request, recorded in its owner's log. */
  const emergencySteps: Record<string, (request: RequestContext, answer: unknown) => void> = {
    'POST /api/emergency/start': (request) => {
      const owner = accounts.byEmail(emailOf(request) ?? '');
      if (owner) audit.record(owner.id, 'emergency.started');
    },
    'POST /api/emergency/r/:code/parts': (request, answer) => {
      const owner = ownerOf(request);
      if (owner === undefined) return;
      const { state, releaseAt } = answer as {
        state?: string;
        releaseAt?: string | null;
      };
      audit.record(owner, 'emergency.part_accepted');
      if (state === 'waiting') audit.record(owner, 'emergency.waiting', { releaseAt });
    },
    'POST /api/emergency/r/:code/claim': (request) => {
      const owner = ownerOf(request);
      if (owner !== undefined) audit.record(owner, 'emergency.claimed');
    },
    'POST /api/emergency/r/:code/grant': (request) => {
      const owner = ownerOf(request);
      const receiver = signedInCaller(request);
      if (owner === undefined || receiver === undefined) return;
      audit.record(owner, 'emergency.inherited', { receiverId: receiver });
      audit.record(receiver, 'emergency.inherited', { ownerId: owner });
    },
    'POST /api/emergency/r/:code/recover/password': (request) => {
      const owner = ownerOf(request);
      if (owner !== undefined) audit.record(owner, 'recovery.password_reset');
    },
  };
  const signedInCaller = (request: RequestContext): string | undefined => {
    try {
      return auth.caller(request, { whileBeingDeleted: true, whileSuspended: true }).accountId;
    } catch {
      return undefined;
    }
  };
  const detailOf = (request: RequestContext) =>
    request.params.id === undefined ? {} : { id: request.params.id };

  return routes.map((route) => withLapsed(recordLapsed, wrap(route)));

  function wrap(route: Route): Route {
    const key = `${route.method} ${route.pattern}`;
    if (key === 'POST /api/signup') {
      return {
        ...route,
        async handle(request: RequestContext) {
          const answer = await route.handle(request);
          const account = accounts.byEmail(emailOf(request) ?? '');
          if (account) audit.record(account.id, 'account.created');
          return answer;
        },
      };
    }
    if (key === 'POST /api/signup/totp') {
      return {
        ...route,
        async handle(request: RequestContext) {
          const accountId = sessions.current(request)?.accountId;
          const answer = await route.handle(request);
          if (accountId !== undefined) audit.record(accountId, 'totp.confirmed');
          return answer;
        },
      };
    }
    if (key === 'POST /api/vaults/:id/rotate') {
      // Besides the owner's change, each member who had set a vault password
      // learns that the new key dropped it.
      const rotated = withCallerEvent(route, 'vault.member_removed');
      return {
        ...route,
        async handle(request: RequestContext) {
          const vaultId = request.params.id ?? '';
          const locked = lockedMembers.all(vaultId).map((row) => row.account_id);
          const answer = await rotated.handle(request);
          for (const accountId of locked) {
            if (stillMember.get(vaultId, accountId)?.lock_kdf === null)
              audit.record(accountId, 'vault.lock_dropped', { id: vaultId });
          }
          return answer;
        },
      };
    }
    if (key === 'POST /api/login') {
      return {
        ...route,
        async handle(request: RequestContext) {
          try {
            return await route.handle(request);
          } catch (error) {
            const email = emailOf(request);
            const account = email === undefined ? undefined : accounts.byEmail(email);
            if (account && error instanceof HttpError && error.status === 401) {
              audit.record(account.id, 'login.failed', { step: 'password' });
            }
            throw error;
          }
        },
      };
    }
    if (key === 'POST /api/login/passkey') {
      return {
        ...route,
        async handle(request: RequestContext) {
          const accountId = sessions.current(request)?.accountId;
          try {
            const answer = (await route.handle(request)) as { id: string };
            audit.record(answer.id, 'login', { method: 'passkey' });
            return answer;
          } catch (error) {
            if (
              accountId !== undefined &&
              error instanceof HttpError &&
              error.code === 'bad_passkey'
            ) {
              audit.record(accountId, 'login.failed', { step: 'passkey' });
            }
            throw error;
          }
        },
      };
    }
    if (key === 'GET /api/login/phone/:id' || key === 'GET /api/login/phone-free/:id') {
      return {
        ...route,
        async handle(request: RequestContext) {
          const answer = (await route.handle(request)) as {
            status: string;
            me?: { id: string };
          };
          if (answer.status === 'approved' && answer.me !== undefined) {
            audit.record(answer.me.id, 'login', { method: 'phone' });
          }
          return answer;
        },
      };
    }
    if (key === 'POST /api/emergency/nominations/:id/request') {
      return {
        ...route,
        async handle(request: RequestContext) {
          const owner = request.params.id ?? '';
          const nominee = signedInCaller(request);
          const wasOpen = nominee !== undefined && !!openNomineeRequest.get(owner, nominee);
          const answer = await route.handle(request);
          if (nominee !== undefined && !wasOpen) {
            audit.record(owner, 'emergency.started', { by: 'nominee' });
          }
          return answer;
        },
      };
    }
    if (key === 'POST /api/emergency/r/:code/recover') {
      return {
        ...route,
        async handle(request: RequestContext) {
          try {
            return await route.handle(request);
          } catch (error) {
            const owner = ownerOf(request);
            if (
              owner !== undefined &&
              error instanceof HttpError &&
              recoveryRefusals.has(error.code)
            ) {
              audit.record(owner, 'recovery.failed');
            }
            throw error;
          }
        },
      };
    }
    if (key === 'POST /api/login/totp') {
      return {
        ...route,
        async handle(request: RequestContext) {
          const accountId = sessions.current(request)?.accountId;
          try {
            const answer = await route.handle(request);
            if (accountId !== undefined) audit.record(accountId, 'login');
            return answer;
          } catch (error) {
            if (
              accountId !== undefined &&
              error instanceof HttpError &&
              error.code === 'bad_code'
            ) {
              audit.record(accountId, 'login.failed', { step: 'code' });
            }
            throw error;
          }
        },
      };
    }
    const step = emergencySteps[key];
    if (step !== undefined) {
      return {
        ...route,
        async handle(request: RequestContext) {
          try {
            const answer = await route.handle(request);
            step(request, answer);
            return answer;
          } catch (error) {
            const owner = key.endsWith('/parts') ? ownerOf(request) : undefined;
            if (
              owner !== undefined &&
              error instanceof HttpError &&
              error.code === 'not_accepted'
            ) {
              audit.record(owner, 'emergency.part_rejected');
            }
            throw error;
          }
        },
      };
    }
    const event = callerEvents[key];
    if (event === undefined) return route;
    return withCallerEvent(route, event);
  }

  /** Records `event` in the signed-in caller's log once the route succeeded. */
  function withCallerEvent(
    route: Route,
    event: string | ((request: RequestContext) => string),
  ): Route {
    return {
      ...route,
      async handle(request: RequestContext) {
        const accountId = signedInCaller(request);
        const answer = await route.handle(request);
        if (accountId !== undefined) {
          audit.record(
            accountId,
            typeof event === 'string' ? event : event(request),
            detailOf(request),
          );
        }
        return answer;
      },
    };
  }
}

/** Runs `before` ahead of the route's own work. */
function withLapsed(before: () => void, route: Route): Route {
  return {
    ...route,
    handle(request: RequestContext) {
      before();
      return route.handle(request);
    },
  };
}
