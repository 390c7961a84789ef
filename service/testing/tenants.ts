import type { BoxKeyPair } from '../../web/core/crypto';
import type { TestService } from './testService';

/**
 * Joins an account to the organisation of `admin` (founding it when there is
 * none) with the given role, as an accepted invitation would.
 */
export function joinOrganisation(
  service: TestService,
  admin: { id: string },
  member: { id: string },
  role: 'admin' | 'member' | 'beneficiary' = 'member',
): string {
  const { db } = service;
  const ofAccount = db.prepare<[string], { tenant_id: string }>(
    'SELECT tenant_id FROM tenant_members WHERE account_id = ? AND offboarded_at IS NULL',
  );
  let tenantId = ofAccount.get(admin.id)?.tenant_id;
  if (!tenantId) {
    tenantId = `tenant-${admin.id}`;
    db.prepare('INSERT INTO tenants (id, created_at) VALUES (?, ?)').run(tenantId, service.now());
    db.prepare(
      `INSERT INTO tenant_members (account_id, tenant_id) VALUES (?, ?)
       ON CONFLICT (account_id) DO UPDATE SET tenant_id = excluded.tenant_id, offboarded_at = NULL`,
    ).run(admin.id, tenantId);
  }
  db.prepare(
    `INSERT INTO tenant_members (account_id, tenant_id) VALUES (?, ?)
     ON CONFLICT (account_id) DO UPDATE SET tenant_id = excluded.tenant_id, offboarded_at = NULL`,
  ).run(member.id, tenantId);
  db.prepare('UPDATE accounts SET role = ? WHERE id = ?').run(role, member.id);
  return tenantId;
}

/** The session a signed-in account's client holds, for the organisation operations. */
export function sessionOf(
  account: { id: string; email: string; vmk: Uint8Array; keyPair: BoxKeyPair; publicKey: string },
  role = 'admin',
) {
  return {
    vmk: account.vmk,
    keyPair: account.keyPair,
    me: { id: account.id, email: account.email, role, record: { publicKey: account.publicKey } },
  };
}
