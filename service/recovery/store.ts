import { createHash, randomBytes, randomUUID, timingSafeEqual } from 'node:crypto';
import type { ServiceContext } from '../context';

/** A recovery link lasts a day. */
export const LINK_LIFETIME_MS = 24 * 60 * 60 * 1000;
const TOKEN_BYTES = 32;

/** The organisation's recovery key and each administrator's sealed copy of its private key. */
export interface TenantRecovery {
  publicKey: string;
  certificate: string;
  sealed: Record<string, string>;
}

export type RequestState = 'started' | 'keyed' | 'answered' | 'done' | 'cancelled';

export interface RequestRow {
  id: string;
  tenant_id: string;
  account_id: string;
  state: RequestState;
  request_public_key: string | null;
  reset_secret_hash: Buffer | null;
  resealed_vmk: string | null;
  expires_at: number;
}

const hashOf = (secret: string): Buffer => createHash('sha256').update(secret, 'utf8').digest();

/** Whether a secret matches a stored hash, in constant time. */
export const secretMatches = (secret: string, hash: Buffer | null): boolean =>
  hash !== null && timingSafeEqual(hashOf(secret), hash);

/**
 * Administrator recovery: the recovery key on the organisation, the members'
 * agreements, and the requests. Only hashes of link tokens and reset secrets
 * are kept. A request is open while started, keyed or answered and unexpired.
 */
export function createRecoveryStore({ db, now }: ServiceContext) {
  const getKey = db.prepare<[string], { recovery: string | null }>(
    'SELECT recovery FROM tenants WHERE id = ?',
  );
  const setKey = db.prepare('UPDATE tenants SET recovery = ? WHERE id = ?');
  const enrolment = db.prepare<
    [string],
    { tenant_id: string; recovery_public_key: string; sealed_vmk: string }
  >(
    'SELECT tenant_id, recovery_public_key, sealed_vmk FROM recovery_enrolments WHERE account_id = ?',
  );
  const enrol = db.prepare(
    `INSERT INTO recovery_enrolments (account_id, tenant_id, recovery_public_key, sealed_vmk)
     VALUES (?, ?, ?, ?)
     ON CONFLICT (account_id) DO UPDATE SET tenant_id = excluded.tenant_id,
       recovery_public_key = excluded.recovery_public_key, sealed_vmk = excluded.sealed_vmk`,
  );
  const leave = db.prepare('DELETE FROM recovery_enrolments WHERE account_id = ?');
  const leaveAll = db.prepare('DELETE FROM recovery_enrolments WHERE tenant_id = ?');
  const columns = `id, tenant_id, account_id, state, request_public_key, reset_secret_hash,
    resealed_vmk, expires_at`;
  const open = `state IN ('started', 'keyed', 'answered') AND expires_at > @now`;
  const openOfTenant = db.prepare<{ tenantId: string; now: number }, RequestRow>(
    `SELECT ${columns} FROM recovery_requests WHERE tenant_id = @tenantId AND ${open}
     ORDER BY created_at`,
  );
  const openOfAccount = db.prepare<{ accountId: string; now: number }, RequestRow>(
    `SELECT ${columns} FROM recovery_requests WHERE account_id = @accountId AND ${open}`,
  );
  const openById = db.prepare<{ id: string; tenantId: string; now: number }, RequestRow>(
    `SELECT ${columns} FROM recovery_requests WHERE id = @id AND tenant_id = @tenantId AND ${open}`,
  );
  const openByToken = db.prepare<{ hash: Buffer; now: number }, RequestRow>(
    `SELECT ${columns} FROM recovery_requests WHERE token_hash = @hash AND ${open}`,
  );
  const insert = db.prepare(
    `INSERT INTO recovery_requests (id, tenant_id, account_id, started_by, state, token_hash,
       created_at, expires_at)
     VALUES (@id, @tenantId, @accountId, @startedBy, 'started', @hash, @now, @expiresAt)`,
  );
  const move = db.prepare(
    'UPDATE recovery_requests SET state = @to WHERE id = @id AND state = @from',
  );
  const keyed = db.prepare(
    `UPDATE recovery_requests SET state = 'keyed', request_public_key = @key,
       reset_secret_hash = @secretHash WHERE id = @id AND state = 'started'`,
  );
  const answered = db.prepare(
    `UPDATE recovery_requests SET state = 'answered', resealed_vmk = @resealed
     WHERE id = @id AND state = 'keyed'`,
  );
  const endSessions = db.prepare('DELETE FROM sessions WHERE account_id = ?');
  const cancelAll = db.prepare(
    `UPDATE recovery_requests SET state = 'cancelled'
     WHERE tenant_id = ? AND state IN ('started', 'keyed', 'answered')`,
  );

  return {
    key(tenantId: string): TenantRecovery | null {
      const text = getKey.get(tenantId)?.recovery;
      return text ? (JSON.parse(text) as TenantRecovery) : null;
    },

    /** Turns recovery on; false when it is on already. */
    enable(tenantId: string, key: TenantRecovery): boolean {
      return db.transaction(() => {
        if (getKey.get(tenantId)?.recovery) return false;
        setKey.run(JSON.stringify(key), tenantId);
        return true;
      })();
    },

    /**
     * Adds administrators' copies of the current key's private key. False when
     * the key is not `publicKey` (changed or turned off meanwhile) or one of
     * them holds a copy already: a copy is never replaced.
     */
    addSealed(tenantId: string, publicKey: string, sealed: Record<string, string>): boolean {
      return db.transaction(() => {
        const text = getKey.get(tenantId)?.recovery;
        if (!text) return false;
        const key = JSON.parse(text) as TenantRecovery;
        if (key.publicKey !== publicKey) return false;
        if (Object.keys(sealed).some((id) => Object.hasOwn(key.sealed, id))) return false;
        setKey.run(JSON.stringify({ ...key, sealed: { ...key.sealed, ...sealed } }), tenantId);
        return true;
      })();
    },

    /** Turns recovery off: every agreement goes and every open request ends. */
    disable(tenantId: string): boolean {
      return db.transaction(() => {
        if (!getKey.get(tenantId)?.recovery) return false;
        setKey.run(null, tenantId);
        leaveAll.run(tenantId);
        cancelAll.run(tenantId);
        return true;
      })();
    },

    /** The account's agreement, when it was given to this organisation's current key. */
    enrolment(tenantId: string, accountId: string) {
      const row = enrolment.get(accountId);
      const key = this.key(tenantId);
      if (!row || !key || row.tenant_id !== tenantId || row.recovery_public_key !== key.publicKey)
        return undefined;
      return row;
    },

    enrol(tenantId: string, accountId: string, recoveryPublicKey: string, sealedVmk: string): void {
      enrol.run(accountId, tenantId, recoveryPublicKey, sealedVmk);
    },

    leave(accountId: string): void {
      leave.run(accountId);
    },

    openRequests(tenantId: string): RequestRow[] {
      return openOfTenant.all({ tenantId, now: now() });
    },

    openRequestOf(accountId: string): RequestRow | undefined {
      return openOfAccount.get({ accountId, now: now() });
    },

    request(tenantId: string, id: string): RequestRow | undefined {
      return openById.get({ id, tenantId, now: now() });
    },

    byToken(token: string): RequestRow | undefined {
      return openByToken.get({ hash: hashOf(token), now: now() });
    },

    /** A new request and its link token (shown once). */
    start(tenantId: string, accountId: string, startedBy: string): { id: string; token: string } {
      const id = randomUUID();
      const token = randomBytes(TOKEN_BYTES).toString('base64url');
      insert.run({
        id,
        tenantId,
        accountId,
        startedBy,
        hash: hashOf(token),
        now: now(),
        expiresAt: now() + LINK_LIFETIME_MS,
      });
      return { id, token };
    },

    /** Registers the member's request key; the reset secret comes back once. */
    setRequestKey(id: string, requestPublicKey: string): string | undefined {
      const secret = randomBytes(TOKEN_BYTES).toString('base64url');
      const changed = keyed.run({ id, key: requestPublicKey, secretHash: hashOf(secret) }).changes;
      return changed === 1 ? secret : undefined;
    },

    answer(id: string, resealedVmk: string): boolean {
      return answered.run({ id, resealed: resealedVmk }).changes === 1;
    },

    finish(id: string): boolean {
      return move.run({ id, from: 'answered', to: 'done' }).changes === 1;
    },

    /** Ends every cookie session of the account. */
    endSessions(accountId: string): void {
      endSessions.run(accountId);
    },

    cancel(row: RequestRow): boolean {
      return move.run({ id: row.id, from: row.state, to: 'cancelled' }).changes === 1;
    },
  };
}

export type RecoveryStore = ReturnType<typeof createRecoveryStore>;
