import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  createTenantSigningKey,
  newSignKeyPair,
  signMemberCertificate,
  type SignKeyPair,
} from '../../web/core/crypto';
import { ensureAccountSigningKey } from '../../web/core/devices/signingKey';
import { createFolder, createVault } from '../../web/core/operations';
import {
  listTenantAudit,
  listTenantMembers,
  loadBusiness,
  loadTenantPolicy,
  loadTenant,
  publishTenantPolicy,
} from '../../web/core/organisations';
import { failureOf } from '../testing/accounts';
import { accountWithKeys, addDevice, type TestAccount } from '../testing/devices';
import { joinOrganisation, sessionOf } from '../testing/tenants';
import { startTestService, type TestService } from '../testing/testService';

let service: TestService;
let ann: TestAccount;
let bo: TestAccount;
let organisation: { keyPair: SignKeyPair; tenantId: string };

beforeEach(async () => {
  service = await startTestService();
  ann = await accountWithKeys(service, 'ann@example.com');
  bo = await accountWithKeys(service, 'bo@example.com');
  const tenantId = joinOrganisation(service, ann, bo);
  const made = await createTenantSigningKey({ [ann.id]: ann.publicKey });
  await ann.app.put('/api/tenant/keys', { signPublicKey: made.publicKey, sealed: made.sealedFor });
  organisation = { keyPair: made.keyPair, tenantId };
});
afterEach(() => service.close());

const certificateFor = async (account: TestAccount, keyPair = organisation.keyPair) => {
  const me = await account.app.get<{ signPublicKey: string }>('/api/me');
  return signMemberCertificate(keyPair, organisation.tenantId, account.id, {
    publicKey: account.publicKey,
    signPublicKey: me.signPublicKey,
  });
};

describe('organisation members', () => {
  it('are listed to every member; only administrators certify, with the organisation key', async () => {
    const business = await loadBusiness(ann.app, sessionOf(ann));
    const listed = await listTenantMembers(bo.app, sessionOf(bo, 'member'), business);
    expect(
      listed.map(({ email, role, self, certified, waiting }) => ({
        email,
        role,
        self,
        certified,
        waiting,
      })),
    ).toEqual([
      { email: 'ann@example.com', role: 'admin', self: false, certified: false, waiting: true },
      { email: 'bo@example.com', role: 'member', self: true, certified: false, waiting: true },
    ]);
    const path = `/api/tenant/members/${bo.id}/certificate`;
    // Never signed in: nothing to vouch for yet.
    const early = await signMemberCertificate(organisation.keyPair, organisation.tenantId, bo.id, {
      publicKey: bo.publicKey,
      signPublicKey: ann.publicKey,
    });
    expect(await failureOf(ann.app.put(path, { certificate: early }))).toMatchObject({
      status: 409,
    });

    await ensureAccountSigningKey(bo.app, { vmk: bo.vmk, me: {} });
    const foreign = await newSignKeyPair();
    expect(
      await failureOf(ann.app.put(path, { certificate: await certificateFor(bo, foreign) })),
    ).toMatchObject({ status: 400, code: 'bad_signature' });
    expect(
      await failureOf(bo.app.put(path, { certificate: await certificateFor(bo) })),
    ).toMatchObject({ status: 403, code: 'admin_only' });
    await ann.app.put(path, { certificate: await certificateFor(bo) });
    const after = await listTenantMembers(ann.app, sessionOf(ann), business);
    expect(after.find((member) => member.id === bo.id)).toMatchObject({
      certified: true,
      waiting: false,
    });

    const eve = await accountWithKeys(service, 'eve@example.com');
    expect(await eve.app.get('/api/tenant/members')).toEqual([]);
    for (const send of [
      () => eve.app.put(path, { certificate: 'x' }),
      () => eve.app.post(`/api/tenant/members/${bo.id}/offboard`, {}),
      () => eve.app.get('/api/tenant/audit'),
      () => ann.app.put(`/api/tenant/members/${eve.id}/certificate`, { certificate: 'x' }),
      () => ann.app.post(`/api/tenant/members/${eve.id}/offboard`, {}),
    ])
      expect(await failureOf(send())).toMatchObject({ status: 404 });
  });

  it('gets each newer policy an administrator signs', async () => {
    const session = sessionOf(ann);
    let business = await loadBusiness(ann.app, session);
    business = await publishTenantPolicy(ann.app, session, business, { minLength: 16 });
    expect(business.policy).toMatchObject({ source: 'server', policy: { version: 1 } });
    business = await publishTenantPolicy(ann.app, session, business, { maxDevices: null });
    expect(business.policy).toMatchObject({
      source: 'server',
      policy: { version: 2, minLength: 0, maxDevices: null },
    });
    const tenant = await loadTenant(bo.app, { vmk: bo.vmk });
    expect(await loadTenantPolicy(bo.app, tenant, { vmk: bo.vmk })).toMatchObject({
      source: 'server',
      policy: { version: 2 },
    });
    expect(
      await failureOf(publishTenantPolicy(bo.app, sessionOf(bo, 'member'), { ...business }, {})),
    ).toMatchObject({ status: 403, code: 'admin_only' });
  });

  it('offboards another member: devices, sessions, shares, groups and others’ vaults go; their own vault stays', async () => {
    const cy = await accountWithKeys(service, 'cy@example.com');
    joinOrganisation(service, ann, cy);
    const device = await addDevice(service, bo, 'Laptop');
    // Bo holds a folder of Ann's through a group, and belongs to a vault Cy owns.
    const folder = await createFolder(
      ann.app,
      await createVault(ann.app, sessionOf(ann), 'Team'),
      'Servers',
    );
    const cyVault = await createVault(cy.app, sessionOf(cy), 'Cy');
    const { id: groupId } = await ann.app.post<{ id: string }>('/api/groups', { name: 'Ops' });
    await ann.app.put(`/api/groups/${groupId}/members/${bo.id}`, {});
    service.db
      .prepare(
        `INSERT INTO folder_shares (folder_id, account_id, sealed_folder_key, access, shared_by, seq, group_id)
         VALUES (?, ?, 'v1.sealed', 'read', 'ann@example.com', 1, ?)`,
      )
      .run(folder.id, bo.id, groupId);
    service.db
      .prepare(
        `INSERT INTO vault_members (vault_id, account_id, role, key_wrapped, seq) VALUES (?, ?, 'write', 'v1.k', 1)`,
      )
      .run(cyVault.id, bo.id);
    const boVault = await createVault(bo.app, sessionOf(bo), 'Mine');
    service.db
      .prepare(
        `INSERT INTO audit_events (account_id, device_id, action, detail, received_at) VALUES (?, ?, 'item.view', '{"itemId":"i1"}', 5)`,
      )
      .run(bo.id, device.self.deviceId);

    expect(
      await failureOf(ann.app.post(`/api/tenant/members/${ann.id}/offboard`, {})),
    ).toMatchObject({ status: 400, code: 'own_offboard' });
    expect(await failureOf(cy.app.post(`/api/tenant/members/${bo.id}/offboard`, {}))).toMatchObject(
      { status: 403, code: 'admin_only' },
    );
    service.db.prepare("UPDATE accounts SET role = 'member' WHERE id = ?").run(cy.id);

    expect(await ann.app.post(`/api/tenant/members/${bo.id}/offboard`, {})).toEqual({
      devices: 1,
      folders: [folder.id],
      vaults: [cyVault.id],
    });
    expect(await failureOf(bo.app.get('/api/me'))).toMatchObject({ status: 401 });
    expect(await failureOf(device.http.get('/api/me'))).toMatchObject({ status: 401 });
    expect((await ann.app.get<{ id: string }[]>('/api/tenant/members')).map((m) => m.id)).toEqual([
      ann.id,
      cy.id,
    ]);
    expect(await ann.app.get('/api/groups')).toEqual([{ id: groupId, name: 'Ops', members: [] }]);
    const held = service.db
      .prepare(
        `SELECT vault_id AS id FROM vault_members WHERE account_id = ?
         UNION ALL SELECT folder_id FROM folder_shares WHERE account_id = ?`,
      )
      .all(bo.id, bo.id);
    expect(held).toEqual([{ id: boVault.id }]);
    // Their past activity stays in the organisation's log.
    expect(await listTenantAudit(ann.app)).toEqual([
      expect.objectContaining({ actorId: bo.id, action: 'item.view', detail: { itemId: 'i1' } }),
    ]);
    expect(
      await failureOf(ann.app.post(`/api/tenant/members/${bo.id}/offboard`, {})),
    ).toMatchObject({ status: 404 });
  });

  it('gives the team activity to administrators, 200 entries at a time, newest first', async () => {
    const device = await addDevice(service, bo, 'Laptop');
    const insert = service.db.prepare(
      `INSERT INTO audit_events (account_id, device_id, action, detail, received_at) VALUES (?, ?, 'item.copy', ?, ?)`,
    );
    for (let n = 1; n <= 201; n += 1)
      insert.run(bo.id, device.self.deviceId, JSON.stringify({ itemId: `item-${n}` }), n * 1000);
    const first = await listTenantAudit(ann.app);
    expect(first).toHaveLength(200);
    expect(first[0]).toEqual({
      id: expect.any(String),
      at: new Date(201_000).toISOString(),
      actorId: bo.id,
      action: 'item.copy',
      detail: { itemId: 'item-201' },
    });
    const older = await listTenantAudit(ann.app, { before: first.at(-1)!.id });
    expect(older.map((entry) => entry.detail.itemId)).toEqual(['item-1']);
    expect(await failureOf(bo.app.get('/api/tenant/audit'))).toMatchObject({ status: 403 });
    expect(await failureOf(ann.app.get('/api/tenant/audit?before=x'))).toMatchObject({
      status: 400,
    });
  });
});
