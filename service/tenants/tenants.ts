import { randomUUID } from 'node:crypto';
import type { ServiceContext } from '../context';

export interface TenantRow {
  id: string;
  sign_public_key: string | null;
  /** JSON object: administrator id → the organisation seed sealed to that administrator. */
  sealed: string | null;
  /** JSON {policy, signature}, as the administrator signed it. */
  policy: string | null;
}

export interface MemberRow {
  id: string;
  email: string;
  role: string;
  /** The account record (JSON text); its `publicKey` is the member's account key. */
  record: string;
  sign_public_key: string | null;
  certificate: string | null;
}

/** The account key in an account record, or null when the record has none. */
export function recordPublicKey(record: string): string | null {
  const key = (JSON.parse(record) as { publicKey?: unknown }).publicKey;
  return typeof key === 'string' ? key : null;
}

/** Organisations: their members, the published signing key, the signed policy, and each member's sealed pin. */
export function createTenants({ db, now }: ServiceContext) {
  const ofAccount = db.prepare<[string], TenantRow>(
    `SELECT tenants.id, tenants.sign_public_key, tenants.sealed, tenants.policy FROM tenants
     JOIN tenant_members ON tenant_members.tenant_id = tenants.id
     WHERE tenant_members.account_id = ? AND tenant_members.offboarded_at IS NULL`,
  );
  const insertTenant = db.prepare('INSERT INTO tenants (id, created_at) VALUES (?, ?)');
  const insertMember = db.prepare(
    `INSERT INTO tenant_members (account_id, tenant_id) VALUES (?, ?)
     ON CONFLICT (account_id) DO UPDATE SET tenant_id = excluded.tenant_id,
       certificate = NULL, offboarded_at = NULL`,
  );
  const members = db.prepare<[string], MemberRow>(
    `SELECT accounts.id, accounts.email, accounts.role, accounts.record, accounts.sign_public_key,
       tenant_members.certificate FROM tenant_members
     JOIN accounts ON accounts.id = tenant_members.account_id
     WHERE tenant_members.tenant_id = ? AND tenant_members.offboarded_at IS NULL
     ORDER BY accounts.email`,
  );
  const setCertificate = db.prepare(
    'UPDATE tenant_members SET certificate = ? WHERE account_id = ? AND tenant_id = ?',
  );
  const setSealed = db.prepare('UPDATE tenants SET sealed = ? WHERE id = ?');
  const leave = db.prepare(
    `UPDATE tenant_members SET offboarded_at = ?, certificate = NULL
     WHERE account_id = ? AND tenant_id = ? AND offboarded_at IS NULL`,
  );
  const setKeys = db.prepare(
    'UPDATE tenants SET sign_public_key = ?, sealed = ? WHERE id = ? AND sign_public_key IS NULL',
  );
  const setPolicy = db.prepare('UPDATE tenants SET policy = ? WHERE id = ?');
  const byId = db.prepare<[string], TenantRow>(
    'SELECT id, sign_public_key, sealed, policy FROM tenants WHERE id = ?',
  );
  const getPin = db.prepare<[string], { sealed_pin: string }>(
    'SELECT sealed_pin FROM tenant_pins WHERE account_id = ?',
  );
  const putPin = db.prepare(
    `INSERT INTO tenant_pins (account_id, sealed_pin) VALUES (?, ?)
     ON CONFLICT (account_id) DO UPDATE SET sealed_pin = excluded.sealed_pin`,
  );

  return {
    ofAccount(accountId: string): TenantRow | undefined {
      return ofAccount.get(accountId);
    },

    /** The account's organisation, founded with the account as its first member when it has none. */
    ensure(accountId: string): TenantRow {
      return db.transaction(() => {
        const existing = ofAccount.get(accountId);
        if (existing) return existing;
        const id = randomUUID();
        insertTenant.run(id, now());
        insertMember.run(accountId, id);
        return ofAccount.get(accountId)!;
      })();
    },

    members(tenantId: string): { accountId: string; role: string }[] {
      return members.all(tenantId).map((row) => ({ accountId: row.id, role: row.role }));
    },

    /** The current members with their published keys and certificates, by e-mail. */
    memberRows(tenantId: string): MemberRow[] {
      return members.all(tenantId);
    },

    /** A current member of the organisation, or undefined. */
    member(tenantId: string, accountId: string): MemberRow | undefined {
      return members.all(tenantId).find((row) => row.id === accountId);
    },

    /** Joins an account to the organisation (again, after an offboarding). */
    join(tenantId: string, accountId: string): void {
      insertMember.run(accountId, tenantId);
    },

    setCertificate(tenantId: string, accountId: string, certificate: string): void {
      setCertificate.run(certificate, accountId, tenantId);
    },

    /**
     * Ends the account's membership: it leaves the member list, its
     * certificate and its sealed copy of the signing key go; its past
     * activity stays in the organisation's log.
     */
    leave(tenantId: string, accountId: string): void {
      leave.run(now(), accountId, tenantId);
      const sealed = byId.get(tenantId)?.sealed;
      if (!sealed) return;
      const copies = JSON.parse(sealed) as Record<string, string>;
      if (!(accountId in copies)) return;
      delete copies[accountId];
      setSealed.run(JSON.stringify(copies), tenantId);
    },

    /** Publishes the signing key once; false when the organisation has one already. */
    setKeys(tenantId: string, signPublicKey: string, sealed: Record<string, string>): boolean {
      return setKeys.run(signPublicKey, JSON.stringify(sealed), tenantId).changes === 1;
    },

    /** Stores the signed policy when its version is above the stored one; false otherwise. */
    setPolicy(
      tenantId: string,
      signed: { policy: { version: number }; signature: string },
    ): boolean {
      return db.transaction(() => {
        const stored = byId.get(tenantId)?.policy;
        const version = stored
          ? (JSON.parse(stored) as { policy: { version: number } }).policy.version
          : 0;
        if (signed.policy.version <= version) return false;
        setPolicy.run(JSON.stringify(signed), tenantId);
        return true;
      })();
    },

    pin(accountId: string): string | undefined {
      return getPin.get(accountId)?.sealed_pin;
    },

    savePin(accountId: string, sealedPin: string): void {
      putPin.run(accountId, sealedPin);
    },
  };
}

export type Tenants = ReturnType<typeof createTenants>;
