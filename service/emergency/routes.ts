import { createHash, randomBytes } from 'node:crypto';
import type { Accounts, AccountRow } from '../accounts/accounts';
import type { createAuthenticator } from '../accounts/authenticator';
import { emailField, recordField } from '../accounts/fields';
import type { Auth, CallerOptions } from '../auth/auth';
import type { ServiceContext } from '../context';
import type { MailDrop } from '../household/mailDrop';
import { sessionCookie } from '../http/cookies';
import { badRequest, HttpError, notFound } from '../http/errors';
import { bytesField, textField } from '../http/fields';
import type { RequestContext, Route } from '../http/router';
import type { Kits } from '../kits/kits';
import { hashAuthKey } from '../secrets/hashing';
import type { Sessions } from '../sessions/sessions';
import { createTenants } from '../tenants/tenants';
import { fingerprintField, fingerprintsField } from './fields';
import { createLimiter } from './limiter';
import { COLLECTING_MS, createRequests, DAY, gone, type RequestRow } from './requests';

const AUTH_KEY_BYTES = 32;
const MAX_SEALED_VMK = 512;
const NOMINEE_DAYS = [3, 7, 14, 30];
const HOUR = 60 * 60_000;
const RECOVERY_COOKIE = 'tessalock_recovery';
const RECOVERY_MS = 10 * 60_000;

const notAccepted = () => new HttpError(403, 'not_accepted');
const hashOf = (token: string) => createHash('sha256').update(token).digest('base64url');
const iso = (time: number | null) => (time === null ? null : new Date(time).toISOString());

export interface EmergencyDeps {
  accounts: Accounts;
  auth: Auth;
  kits: Kits;
  sessions: Sessions;
  authenticator: ReturnType<typeof createAuthenticator>;
  mail: MailDrop;
}

/**
 * Emergency access. Holders of key parts are not signed in: they know a
 * request by its code and prove parts by fingerprints only. The owner's key
 * leaves only wrapped (to the kit's parts) or sealed (to the nominee), and is
 * granted back sealed to the account that claimed it.
 */
export function emergencyRoutes(context: ServiceContext, deps: EmergencyDeps): Route[] {
  const { db, now } = context;
  const { accounts, auth, kits, sessions, authenticator, mail } = deps;
  const requests = createRequests(context, kits);
  const tenants = createTenants(context);
  const startLimit = createLimiter(5, HOUR, now);
  const recoverLimit = createLimiter(5, HOUR, now);
  /** Browsers that just passed the own-vault recovery: token hash → request and deadline. */
  const recovering = new Map<string, { requestId: string; until: number }>();

  const statements = {
    putGrant: db.prepare(
      `INSERT INTO emergency_grants (owner_id, receiver_id, sealed_vmk, created_at) VALUES (?, ?, ?, ?)
       ON CONFLICT (owner_id, receiver_id) DO UPDATE SET sealed_vmk = excluded.sealed_vmk`,
    ),
    grantsOf: db.prepare<[string], { owner_id: string; sealed_vmk: string }>(
      'SELECT owner_id, sealed_vmk FROM emergency_grants WHERE receiver_id = ? ORDER BY created_at',
    ),
    ownVaults: db.prepare<
      [string],
      { id: string; key_version: number; key_wrapped: string; encrypted_name: string }
    >(
      `SELECT vaults.id, vaults.key_version, vault_members.key_wrapped, vaults.encrypted_name
       FROM vaults JOIN vault_members
         ON vault_members.vault_id = vaults.id AND vault_members.account_id = vaults.created_by
       WHERE vaults.created_by = ? AND vaults.kind = 'personal' AND vault_members.role = 'owner'
         AND vault_members.lock_kdf IS NULL
       ORDER BY vaults.created_at, vaults.id`,
    ),
    nomineeOf: db.prepare<
      [string],
      { owner_id: string; nominee_id: string; sealed_vmk: string; delay_days: number }
    >('SELECT * FROM emergency_nominees WHERE owner_id = ?'),
    nominationsOf: db.prepare<[string], { owner_id: string; delay_days: number }>(
      'SELECT owner_id, delay_days FROM emergency_nominees WHERE nominee_id = ? ORDER BY owner_id',
    ),
    putNominee: db.prepare(
      `INSERT INTO emergency_nominees (owner_id, nominee_id, sealed_vmk, delay_days) VALUES (?, ?, ?, ?)
       ON CONFLICT (owner_id) DO UPDATE SET nominee_id = excluded.nominee_id,
         sealed_vmk = excluded.sealed_vmk, delay_days = excluded.delay_days`,
    ),
    removeNominee: db.prepare('DELETE FROM emergency_nominees WHERE owner_id = ?'),
  };

  const holderView = (row: RequestRow) => ({
    code: row.code,
    state: requests.stateOf(row),
    have: requests.haveOf(row),
    need: row.need,
    expiresAt: row.state === 'collecting' ? iso(row.expires_at) : null,
    releaseAt: iso(row.release_at),
  });
  const ownerView = (row: RequestRow) => ({
    ...holderView(row),
    id: row.id,
    kind: row.kind,
    createdAt: iso(row.created_at),
  });

  const requestOf = (request: RequestContext): RequestRow => {
    const row = requests.byCode((request.params.code ?? '').trim().toUpperCase());
    if (!row) throw notFound();
    return row;
  };
  const signedIn = (request: RequestContext, options: CallerOptions = {}): AccountRow => {
    const account = accounts.byId(auth.caller(request, options).accountId);
    if (!account) throw notFound();
    return account;
  };
  const ownerRecord = (owner: AccountRow) => ({
    ...(JSON.parse(owner.record) as Record<string, unknown>),
    email: owner.email,
  });

  function tellOwner(row: RequestRow) {
    const owner = accounts.byId(row.owner_id);
    if (!owner) return;
    const opens = iso(row.delay_days === 0 ? now() : now() + row.delay_days * DAY);
    mail({
      to: owner.email,
      subject: 'Someone asked for emergency access to your vault',
      body:
        `An emergency request (${row.kind === 'kit' ? 'with your emergency kit' : 'by your nominated partner'}) ` +
        `is waiting to open your vault on ${opens}.\n` +
        'If you did not expect this, sign in and cancel it under Settings → Emergency access.',
    });
  }

  function cancelOpenNomineeRequests(ownerId: string) {
    for (const row of requests.ofOwner(ownerId)) {
      const state = requests.stateOf(row);
      if (row.kind === 'nominee' && (state === 'waiting' || state === 'released')) {
        requests.cancel(row);
      }
    }
  }

  return [
    {
      method: 'POST',
      pattern: '/api/emergency/start',
      handle({ body }) {
        const email = emailField(body);
        const fingerprint = fingerprintField(body);
        startLimit(email.toLowerCase());
        const owner = accounts.byEmail(email);
        const kit = owner && kits.get(owner.id);
        if (!owner || !kit || !kit.parts.some((part) => part.fingerprint === fingerprint)) {
          throw notAccepted();
        }
        const row = db.transaction(() => {
          const made = requests.create({
            owner_id: owner.id,
            kind: 'kit',
            kit_id: kit.kitId,
            need: kit.m,
            delay_days: kit.delayDays,
            state: 'collecting',
            expires_at: now() + COLLECTING_MS,
            release_at: null,
            nominee_id: null,
          });
          requests.addPart(made, fingerprint);
          return made;
        })();
        return holderView(row);
      },
    },
    {
      method: 'GET',
      pattern: '/api/emergency/r/:code',
      handle: (request) => holderView(requestOf(request)),
    },
    {
      method: 'POST',
      pattern: '/api/emergency/r/:code/parts',
      handle(request) {
        const row = requestOf(request);
        const fingerprint = fingerprintField(request.body);
        if (row.kind !== 'kit' || requests.stateOf(row) !== 'collecting') {
          throw new HttpError(409, 'not_collecting');
        }
        const kit = kits.get(row.owner_id);
        if (!kit?.parts.some((part) => part.fingerprint === fingerprint)) throw notAccepted();
        if (!requests.addPart(row, fingerprint)) throw new HttpError(409, 'duplicate_part');
        if (requests.haveOf(row) >= row.need && requests.startWaiting(row)) tellOwner(row);
        return holderView(requests.byId(row.id)!);
      },
    },
    {
      method: 'POST',
      pattern: '/api/emergency/r/:code/claim',
      handle(request) {
        const caller = signedIn(request);
        const row = requestOf(request);
        requests.mustBeReleased(row);
        if (caller.id === row.owner_id) throw new HttpError(403, 'own_vault');
        const owner = accounts.byId(row.owner_id);
        if (!owner) throw gone();
        if (row.kind === 'nominee') {
          const nominee = statements.nomineeOf.get(row.owner_id);
          if (row.nominee_id !== caller.id) throw notFound();
          if (nominee?.nominee_id !== caller.id) throw gone();
          if (!requests.claim(row, caller.id)) throw gone();
          return { sealedVmk: nominee.sealed_vmk, owner: ownerRecord(owner) };
        }
        const callerHousehold = tenants.ofAccount(caller.id);
        if (callerHousehold && callerHousehold.id !== tenants.ofAccount(owner.id)?.id) {
          throw new HttpError(403, 'other_household');
        }
        const kit = requests.checkParts(row, fingerprintsField(request.body));
        if (!requests.claim(row, caller.id)) throw gone();
        return { wrappedVmk: kit.wrappedVmk, owner: ownerRecord(owner) };
      },
    },
    {
      method: 'POST',
      pattern: '/api/emergency/r/:code/grant',
      handle(request) {
        const caller = signedIn(request);
        const row = requestOf(request);
        requests.mustBeReleased(row);
        if (row.claimed_by !== caller.id) throw notFound();
        const sealedVmk = textField(request.body, 'sealedVmk', MAX_SEALED_VMK);
        db.transaction(() => {
          if (!requests.grant(row, caller.id)) throw new HttpError(409, 'already_granted');
          statements.putGrant.run(row.owner_id, caller.id, sealedVmk, now());
        })();
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/inherited',
      handle(request) {
        const caller = signedIn(request);
        const inherited = statements.grantsOf.all(caller.id).flatMap((grant) => {
          const owner = accounts.byId(grant.owner_id);
          if (!owner) return [];
          return [
            {
              ownerId: owner.id,
              owner: ownerRecord(owner),
              sealedVmk: grant.sealed_vmk,
              vaults: statements.ownVaults.all(owner.id).map((vault) => ({
                id: vault.id,
                keyVersion: vault.key_version,
                keyWrapped: vault.key_wrapped,
                encryptedName: vault.encrypted_name,
              })),
            },
          ];
        });
        return { inherited };
      },
    },
    {
      method: 'POST',
      pattern: '/api/emergency/r/:code/recover',
      handle(request) {
        const row = requestOf(request);
        recoverLimit(row.id);
        if (row.kind !== 'kit') throw notFound();
        requests.mustBeReleased(row);
        const kit = requests.checkParts(row, fingerprintsField(request.body));
        const owner = accounts.byId(row.owner_id);
        if (!owner) throw gone();
        const code = textField(request.body, 'code', 32);
        if (!authenticator.check(owner, code)) throw new HttpError(401, 'bad_code');
        for (const [hash, { until }] of recovering) if (until <= now()) recovering.delete(hash);
        const token = randomBytes(32).toString('base64url');
        recovering.set(hashOf(token), { requestId: row.id, until: now() + RECOVERY_MS });
        request.setCookie(sessionCookie(RECOVERY_COOKIE, token, RECOVERY_MS / 1000));
        return { wrappedVmk: kit.wrappedVmk, record: JSON.parse(owner.record) as unknown };
      },
    },
    {
      method: 'POST',
      pattern: '/api/emergency/r/:code/recover/password',
      async handle(request) {
        const row = requestOf(request);
        const key = hashOf(request.cookies.get(RECOVERY_COOKIE) ?? '');
        const passed = recovering.get(key);
        if (!passed || passed.requestId !== row.id || passed.until <= now()) {
          throw new HttpError(403, 'not_recovering');
        }
        const owner = accounts.byId(row.owner_id);
        if (!owner) throw gone();
        const { body } = request;
        const authKey = bytesField(body, 'authKey', AUTH_KEY_BYTES);
        const current = JSON.parse(owner.record) as Record<string, unknown>;
        const record = recordField({
          record: { ...current, kdf: body.kdf, wrappedVmk: body.wrappedVmk },
        });
        const authHash = await hashAuthKey(authKey);
        if (recovering.get(key) !== passed) throw new HttpError(403, 'not_recovering');
        recovering.delete(key);
        request.setCookie(sessionCookie(RECOVERY_COOKIE, '', 0));
        if (!accounts.setPassword(owner, authHash, record)) {
          throw new HttpError(409, 'password_changed');
        }
        requests.cancel(row);
        // Whoever was signed in elsewhere with the forgotten password is signed out.
        sessions.endOthers(request, owner.id);
        sessions.start(request, owner.id, 'signed_in');
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/emergency/requests',
      handle(request) {
        // A suspended account can still see who is trying to open its vault, and stop them.
        const caller = signedIn(request, { whileSuspended: true });
        const open = requests
          .ofOwner(caller.id)
          .filter((row) => ['collecting', 'waiting'].includes(requests.stateOf(row)));
        return { requests: open.map(ownerView) };
      },
    },
    {
      method: 'POST',
      pattern: '/api/emergency/requests/:id/cancel',
      handle(request) {
        const caller = signedIn(request, { whileSuspended: true });
        const row = requests.byId(request.params.id ?? '');
        if (!row || row.owner_id !== caller.id) throw notFound();
        if (!['collecting', 'waiting'].includes(requests.stateOf(row))) {
          throw new HttpError(409, 'not_open');
        }
        requests.cancel(row);
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/emergency/nominee',
      handle(request) {
        const caller = signedIn(request);
        const row = statements.nomineeOf.get(caller.id);
        const nominee = row && accounts.byId(row.nominee_id);
        if (!row || !nominee) throw notFound();
        return { id: nominee.id, email: nominee.email, delayDays: row.delay_days };
      },
    },
    {
      method: 'PUT',
      pattern: '/api/emergency/nominee',
      handle(request) {
        const caller = signedIn(request);
        const { body } = request;
        const nomineeId = textField(body, 'nomineeId', 64);
        const sealedVmk = textField(body, 'sealedVmk', MAX_SEALED_VMK);
        if (!NOMINEE_DAYS.includes(body.delayDays as number)) throw badRequest();
        if (nomineeId === caller.id || !accounts.byId(nomineeId)) throw notFound();
        db.transaction(() => {
          cancelOpenNomineeRequests(caller.id);
          statements.putNominee.run(caller.id, nomineeId, sealedVmk, body.delayDays);
        })();
        return {};
      },
    },
    {
      method: 'DELETE',
      pattern: '/api/emergency/nominee',
      handle(request) {
        const caller = signedIn(request);
        db.transaction(() => {
          cancelOpenNomineeRequests(caller.id);
          statements.removeNominee.run(caller.id);
        })();
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/emergency/nominations',
      handle(request) {
        const caller = signedIn(request);
        const nominations = statements.nominationsOf.all(caller.id).flatMap((row) => {
          const owner = accounts.byId(row.owner_id);
          if (!owner) return [];
          const latest = requests
            .ofOwner(row.owner_id)
            .filter((request) => request.kind === 'nominee' && request.nominee_id === caller.id)
            .at(-1);
          return [
            {
              id: owner.id,
              ownerEmail: owner.email,
              delayDays: row.delay_days,
              latest: latest
                ? {
                    code: latest.code,
                    state: requests.stateOf(latest),
                    releaseAt: iso(latest.release_at),
                  }
                : null,
            },
          ];
        });
        return { nominations };
      },
    },
    {
      method: 'POST',
      pattern: '/api/emergency/nominations/:id/request',
      handle(request) {
        const caller = signedIn(request);
        const nomination = statements.nomineeOf.get(request.params.id ?? '');
        if (!nomination || nomination.nominee_id !== caller.id) throw notFound();
        const open = requests
          .ofOwner(nomination.owner_id)
          .find(
            (row) =>
              row.kind === 'nominee' &&
              row.nominee_id === caller.id &&
              ['waiting', 'released'].includes(requests.stateOf(row)),
          );
        if (open) return holderView(open);
        const releaseAt = now() + nomination.delay_days * DAY;
        const row = requests.create({
          owner_id: nomination.owner_id,
          kind: 'nominee',
          kit_id: null,
          need: 0,
          delay_days: nomination.delay_days,
          state: 'waiting',
          expires_at: releaseAt,
          release_at: releaseAt,
          nominee_id: caller.id,
        });
        tellOwner(row);
        return holderView(row);
      },
    },
  ];
}
