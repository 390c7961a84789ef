import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { ServiceClient } from '../../web/core/api';
import { ApiError } from '../../web/core/api';
import { normaliseItem } from '../../web/core/items';
import { ensureAccountSigningKey } from '../../web/core/devices/signingKey';
import {
  createFolder,
  createVault,
  listFolders,
  listItems,
  saveItem,
  type OpsFolder,
} from '../../web/core/operations';
import {
  certifyMembers,
  createTenantKeys,
  offboardMember,
  revokeMemberShares,
  sealGroupGrants,
  shareWithGroup,
  type Business,
} from '../../web/core/organisations';
import { convertToSharedVault, addVaultMember, shareFolder } from '../../web/core/sharing';
import { failureOf } from '../testing/accounts';
import { accountWithKeys, addDevice, type TestAccount } from '../testing/devices';
import { joinOrganisation, sessionOf } from '../testing/tenants';
import { startTestService, type TestService } from '../testing/testService';

let service: TestService;
let ann: TestAccount;
let bo: TestAccount;
let cy: TestAccount;
let business: Business;

const person = (account: TestAccount) => ({
  id: account.id,
  email: account.email,
  publicKey: account.publicKey,
});

beforeEach(async () => {
  service = await startTestService();
  ann = await accountWithKeys(service, 'ann@example.com');
  bo = await accountWithKeys(service, 'bo@example.com');
  cy = await accountWithKeys(service, 'cy@example.com');
  joinOrganisation(service, ann, bo);
  joinOrganisation(service, ann, cy);
  await ensureAccountSigningKey(bo.app, { vmk: bo.vmk, me: {} });
  business = await createTenantKeys(ann.app, sessionOf(ann));
});
afterEach(() => service.close());

describe('business features through the service', () => {
  it('set up certifies everyone who signed in once and reports the others as waiting', async () => {
    expect(business.signing).not.toBeNull();
    expect(business.tenant?.keyChanged).toBe(false);
    expect(await certifyMembers(ann.app, sessionOf(ann), business)).toEqual({
      certified: 0,
      waiting: ['ann@example.com', 'cy@example.com'],
      refused: [],
    });
    await ensureAccountSigningKey(cy.app, { vmk: cy.vmk, me: {} });
    expect(await certifyMembers(ann.app, sessionOf(ann), business)).toMatchObject({
      certified: 1,
      waiting: ['ann@example.com'],
    });
    expect(
      await failureOf(
        certifyMembers(bo.app, sessionOf(bo, 'member'), { ...business, signing: null }),
      ),
    ).toMatchObject({ status: 403, code: 'no_tenant_key' });
  });

  it('grants a folder to a group once every target is certified, and seals it for a later member', async () => {
    const folder = await createFolder(
      ann.app,
      await createVault(ann.app, sessionOf(ann), 'Team'),
      'Servers',
    );
    const { id: group } = await ann.app.post<{ id: string }>('/api/groups', { name: 'Ops' });
    for (const account of [bo, cy])
      await ann.app.put(`/api/groups/${group}/members/${account.id}`, {});
    const refused = await failureOf(
      shareWithGroup(ann.app, sessionOf(ann), business, folder, group, 'read'),
    );
    expect(refused).toBeInstanceOf(ApiError);
    expect(refused).toMatchObject({ code: 'uncertified', extra: { emails: ['cy@example.com'] } });
    expect(await ann.app.get('/api/group-seals')).toEqual([]);

    await ann.app.del(`/api/groups/${group}/members/${cy.id}`);
    expect(await shareWithGroup(ann.app, sessionOf(ann), business, folder, group, 'read')).toBe(1);
    await ensureAccountSigningKey(cy.app, { vmk: cy.vmk, me: {} });
    await certifyMembers(ann.app, sessionOf(ann), business);
    await ann.app.put(`/api/groups/${group}/members/${cy.id}`, {});
    const lookup = (id: string) => (id === folder.id ? folder : undefined);
    expect(await sealGroupGrants(ann.app, business, lookup)).toBe(1);
    const { shares } = await ann.app.get<{ shares: { email: string; groupId: string }[] }>(
      `/api/folders/${folder.id}/shares`,
    );
    expect(shares.map((share) => [share.email, share.groupId])).toEqual([
      ['bo@example.com', group],
      ['cy@example.com', group],
    ]);
  });

  it('offboarding re-keys what the user owns, counts what others share, and lists failures', async () => {
    await addDevice(service, bo, 'Laptop');
    const annSession = sessionOf(ann);
    const vault = await createVault(ann.app, annSession, 'Team');
    const folders: OpsFolder[] = [];
    for (const name of ['Alpha', 'Beta']) {
      const folder = await createFolder(ann.app, vault, name);
      await saveItem(ann.app, folder, { value: normaliseItem({ title: name }) });
      await shareFolder(ann.app, annSession, folder, person(bo), 'read');
      folders.push(folder);
    }
    // Bo is also a member of a shared vault of Cy's, which Ann cannot re-key.
    const cyVault = await convertToSharedVault(
      cy.app,
      sessionOf(cy),
      await createVault(cy.app, sessionOf(cy), 'Cy'),
    );
    await addVaultMember(cy.app, sessionOf(cy), cyVault, person(bo), 'member');

    // The first re-key of Beta fails on the way; the run goes on.
    let failOnce = true;
    const flaky: ServiceClient = {
      ...ann.app,
      post: (path, body) => {
        if (failOnce && path === `/api/folders/${folders[1]!.id}/rotate`) {
          failOnce = false;
          return Promise.reject(new ApiError(0, 'offline'));
        }
        return ann.app.post(path, body);
      },
    };
    const result = await offboardMember(flaky, annSession, bo.id);
    expect(result).toEqual({
      devices: 1,
      rekeyed: 1,
      leftToOwners: 1,
      failed: [{ kind: 'folder', id: folders[1]!.id, name: 'Beta' }],
    });
    const [alpha] = (await listFolders(ann.app, vault)).filter((f) => f.name === 'Alpha');
    expect(alpha!.keyVersion).toBe(2);
    const { items } = await listItems(ann.app, alpha!);
    expect(items.map((item) => item.value.title)).toEqual(['Alpha']);

    expect(
      await revokeMemberShares(ann.app, annSession, bo.id, [
        { kind: 'folder', id: folders[1]!.id },
      ]),
    ).toEqual({ rekeyed: 1, failed: [] });
    expect(await failureOf(offboardMember(ann.app, annSession, ann.id))).toMatchObject({
      code: 'own_offboard',
    });
  });
});
