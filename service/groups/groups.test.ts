import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  createTenantSigningKey,
  openSealed,
  sealToPublicKey,
  signMemberCertificate,
  type SignKeyPair,
} from '../../web/core/crypto';
import { ensureAccountSigningKey } from '../../web/core/devices/signingKey';
import { createFolder, createVault, type OpsFolder } from '../../web/core/operations';
import { loadBusiness, sealGroupGrants, type Business } from '../../web/core/organisations';
import { failureOf } from '../testing/accounts';
import { accountWithKeys, type TestAccount } from '../testing/devices';
import { joinOrganisation, sessionOf } from '../testing/tenants';
import { startTestService, type TestService } from '../testing/testService';

let service: TestService;
let ann: TestAccount;
let bo: TestAccount;
let cy: TestAccount;
let organisation: { keyPair: SignKeyPair; tenantId: string };
let folder: OpsFolder;
let groupId: string;

const signIn = async (account: TestAccount) =>
  ensureAccountSigningKey(account.app, { vmk: account.vmk, me: {} });

async function certify(account: TestAccount, keyPair = organisation.keyPair): Promise<void> {
  const me = await account.app.get<{ signPublicKey: string }>('/api/me');
  const certificate = await signMemberCertificate(keyPair, organisation.tenantId, account.id, {
    publicKey: account.publicKey,
    signPublicKey: me.signPublicKey,
  });
  await ann.app.put(`/api/tenant/members/${account.id}/certificate`, { certificate });
}

const sealFor = (account: TestAccount) =>
  sealToPublicKey(account.publicKey, folder.key).then((sealedFolderKey) => ({
    userId: account.id,
    sealedFolderKey,
  }));

/** The folders shared with the account, by id, with the key each opens to. */
async function sharedWith(account: TestAccount) {
  const answer = await account.app.get<{
    shared: { folderId: string; sealedFolderKey: string; keyVersion: number }[];
  }>('/api/sync?since=0');
  return Promise.all(
    answer.shared.map(async (share) => ({
      id: share.folderId,
      key: await openSealed(share.sealedFolderKey, account.keyPair),
    })),
  );
}

beforeEach(async () => {
  service = await startTestService();
  ann = await accountWithKeys(service, 'ann@example.com');
  bo = await accountWithKeys(service, 'bo@example.com');
  cy = await accountWithKeys(service, 'cy@example.com');
  const tenantId = joinOrganisation(service, ann, bo);
  joinOrganisation(service, ann, cy);
  const made = await createTenantSigningKey({ [ann.id]: ann.publicKey });
  await ann.app.put('/api/tenant/keys', { signPublicKey: made.publicKey, sealed: made.sealedFor });
  organisation = { keyPair: made.keyPair, tenantId };
  for (const account of [bo, cy]) await signIn(account);
  await certify(bo);
  const vault = await createVault(ann.app, sessionOf(ann), 'Team');
  folder = await createFolder(ann.app, vault, 'Servers');
  groupId = (await ann.app.post<{ id: string }>('/api/groups', { name: ' Ops ' })).id;
  await ann.app.put(`/api/groups/${groupId}/members/${bo.id}`, {});
});
afterEach(() => service.close());

describe('groups', () => {
  it('are listed to members, changed by administrators, named once, without beneficiaries', async () => {
    expect(await bo.app.get('/api/groups')).toEqual([
      { id: groupId, name: 'Ops', members: [bo.id] },
    ]);
    const cases: [() => Promise<unknown>, number, string][] = [
      [() => ann.app.post('/api/groups', { name: 'OPS' }), 409, 'name_taken'],
      [() => ann.app.post('/api/groups', { name: 'x'.repeat(101) }), 400, 'bad_request'],
      [() => ann.app.post('/api/groups', { name: '   ' }), 400, 'bad_request'],
      [() => bo.app.post('/api/groups', { name: 'Mine' }), 403, 'admin_only'],
      [() => bo.app.del(`/api/groups/${groupId}`), 403, 'admin_only'],
      [() => bo.app.put(`/api/groups/${groupId}/members/${cy.id}`, {}), 403, 'admin_only'],
    ];
    for (const [send, status, code] of cases)
      expect(await failureOf(send())).toMatchObject({ status, code });
    expect(
      (await ann.app.post<{ id: string }>('/api/groups', { name: 'x'.repeat(100) })).id,
    ).toEqual(expect.any(String));

    const dee = await accountWithKeys(service, 'dee@example.com');
    joinOrganisation(service, ann, dee, 'beneficiary');
    expect(
      await failureOf(ann.app.put(`/api/groups/${groupId}/members/${dee.id}`, {})),
    ).toMatchObject({ status: 400 });

    // Someone outside the organisation sees no groups and cannot reach these.
    const eve = await accountWithKeys(service, 'eve@example.com');
    expect(await eve.app.get('/api/groups')).toEqual([]);
    for (const send of [
      () => eve.app.get(`/api/groups/${groupId}/members`),
      () => eve.app.put(`/api/groups/${groupId}/members/${eve.id}`, {}),
      () => eve.app.del(`/api/groups/${groupId}`),
      () => ann.app.put(`/api/groups/${groupId}/members/${eve.id}`, {}),
    ])
      expect(await failureOf(send())).toMatchObject({ status: 404 });
  });

  it('grants a folder to exactly the members who lack it, at the current key, once', async () => {
    const grant = (body: Record<string, unknown>) =>
      ann.app.post(`/api/folders/${folder.id}/group-grants`, {
        groupId,
        access: 'read',
        keyVersion: 1,
        seals: [],
        ...body,
      });
    expect(await failureOf(grant({}))).toMatchObject({ status: 409, code: 'stale_members' });
    expect(await failureOf(grant({ seals: [await sealFor(bo), await sealFor(cy)] }))).toMatchObject(
      { status: 409, code: 'stale_members' },
    );
    expect(await failureOf(grant({ keyVersion: 2, seals: [await sealFor(bo)] }))).toMatchObject({
      status: 409,
      code: 'stale_key',
    });
    expect(await failureOf(grant({ access: 'all', seals: [await sealFor(bo)] }))).toMatchObject({
      status: 400,
    });
    expect(
      await failureOf(
        bo.app.post(`/api/folders/${folder.id}/group-grants`, { groupId, access: 'read' }),
      ),
    ).toMatchObject({ status: 404 });

    expect(await grant({ seals: [await sealFor(bo)] })).toEqual({ sealed: 1 });
    expect(await sharedWith(bo)).toEqual([{ id: folder.id, key: folder.key }]);
    // A reader of the folder neither sees nor makes seals for later members.
    await ann.app.put(`/api/groups/${groupId}/members/${cy.id}`, {});
    expect(await bo.app.get('/api/group-seals')).toEqual([]);
    expect(
      await failureOf(
        bo.app.post('/api/group-seals', {
          folderId: folder.id,
          groupId,
          userId: cy.id,
          sealedFolderKey: (await sealFor(cy)).sealedFolderKey,
          keyVersion: 1,
        }),
      ),
    ).toMatchObject({ status: 403, code: 'read_only' });
    expect(await failureOf(grant({ seals: [] }))).toMatchObject({
      status: 409,
      code: 'already_shared',
    });
    // A grantee holds the folder but does not own it.
    expect(
      await failureOf(bo.app.del(`/api/folders/${folder.id}/group-grants/${groupId}`)),
    ).toMatchObject({ status: 403, code: 'owner_only' });
  });

  it('seals for a member who joined later, only when certified and at the current key', async () => {
    await ann.app.post(`/api/folders/${folder.id}/group-grants`, {
      groupId,
      access: 'write',
      keyVersion: 1,
      seals: [await sealFor(bo)],
    });
    await ann.app.put(`/api/groups/${groupId}/members/${cy.id}`, {});
    const pending = await ann.app.get<{ userId: string; keyVersion: number }[]>('/api/group-seals');
    expect(pending).toEqual([
      expect.objectContaining({ folderId: folder.id, groupId, userId: cy.id, keyVersion: 1 }),
    ]);
    expect(await cy.app.get('/api/group-seals')).toEqual([]);

    const business = (await loadBusiness(ann.app, sessionOf(ann))) as Business;
    const lookup = (id: string) => (id === folder.id ? folder : undefined);
    // Not certified yet: nothing is sealed.
    expect(await sealGroupGrants(ann.app, business, lookup)).toBe(0);
    // A certificate from another key does not count either.
    const foreign = await createTenantSigningKey({});
    const me = await cy.app.get<{ signPublicKey: string }>('/api/me');
    service.db.prepare('UPDATE tenant_members SET certificate = ? WHERE account_id = ?').run(
      await signMemberCertificate(foreign.keyPair, organisation.tenantId, cy.id, {
        publicKey: cy.publicKey,
        signPublicKey: me.signPublicKey,
      }),
      cy.id,
    );
    expect(await sealGroupGrants(ann.app, business, lookup)).toBe(0);
    expect(await sharedWith(cy)).toEqual([]);

    await certify(cy);
    expect(
      await failureOf(
        ann.app.post('/api/group-seals', {
          folderId: folder.id,
          groupId,
          userId: cy.id,
          sealedFolderKey: (await sealFor(cy)).sealedFolderKey,
          keyVersion: 2,
        }),
      ),
    ).toMatchObject({ status: 409, code: 'stale_key' });
    // A grantee who holds the folder may seal it too.
    expect(await sealGroupGrants(bo.app, business, lookup)).toBe(1);
    expect(await sharedWith(cy)).toEqual([{ id: folder.id, key: folder.key }]);
    expect(await sealGroupGrants(ann.app, business, lookup)).toBe(0);
  });

  it('ends the access given through a group when a member leaves it, the grant goes or the group goes', async () => {
    await ann.app.put(`/api/groups/${groupId}/members/${cy.id}`, {});
    await certify(cy);
    await ann.app.post(`/api/folders/${folder.id}/group-grants`, {
      groupId,
      access: 'read',
      keyVersion: 1,
      seals: [await sealFor(bo), await sealFor(cy)],
    });
    expect(await ann.app.del(`/api/groups/${groupId}/members/${cy.id}`)).toEqual({
      folders: [folder.id],
    });
    expect(await sharedWith(cy)).toEqual([]);
    expect(await ann.app.del(`/api/groups/${groupId}/members/${cy.id}`)).toEqual({ folders: [] });
    expect(await ann.app.del(`/api/folders/${folder.id}/group-grants/${groupId}`)).toEqual({
      revoked: 1,
    });
    expect(await sharedWith(bo)).toEqual([]);

    await ann.app.post(`/api/folders/${folder.id}/group-grants`, {
      groupId,
      access: 'read',
      keyVersion: 1,
      seals: [await sealFor(bo)],
    });
    expect(await ann.app.del(`/api/groups/${groupId}`)).toEqual({ folders: [folder.id] });
    expect(await sharedWith(bo)).toEqual([]);
    expect(await ann.app.get('/api/groups')).toEqual([]);
  });
});
