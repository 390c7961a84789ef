import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createHttp, type ServiceClient } from '../../web/core/api';
import { decryptJson, encryptJson } from '../../web/core/crypto';
import {
  createFolder,
  createVault,
  listFolders,
  listVaults,
  saveItem,
  type OpsFolder,
  type OpsVault,
} from '../../web/core/operations';
import {
  addVaultMember,
  convertToSharedVault,
  listFolderShares,
  listSharedWithMe,
  listVaultMembers,
  lookupUser,
  removeVaultMember,
  revokeFolderTree,
  shareFolder,
  shareFolderTree,
  type SharingSession,
} from '../../web/core/sharing';
import { failureOf } from '../testing/accounts';
import { accountWithKeys, type TestAccount } from '../testing/devices';
import { startTestService, type TestService } from '../testing/testService';
import { LOOKUPS_PER_WINDOW, LOOKUP_WINDOW_MS } from './contacts';

let service: TestService;
let ann: TestAccount;
let bo: TestAccount;
let cy: TestAccount;

const sessionOf = (account: TestAccount): SharingSession => ({
  vmk: account.vmk,
  keyPair: account.keyPair,
  me: { id: account.id, email: account.email, record: { publicKey: account.publicKey } },
});
const personOf = (account: TestAccount) => ({
  id: account.id,
  email: account.email,
  publicKey: account.publicKey,
});
const cursorOf = async (http: ServiceClient) =>
  (await http.get<{ cursor: string }>('/api/sync?since=0')).cursor;

beforeAll(async () => {
  service = await startTestService();
  ann = await accountWithKeys(service, 'ann@example.com');
  bo = await accountWithKeys(service, 'bo@example.com');
  cy = await accountWithKeys(service, 'cy@example.com');
});
afterAll(() => service.close());

async function annTree() {
  const vault = await createVault(ann.app, sessionOf(ann), 'Home');
  const top = await createFolder(ann.app, vault, 'Trips');
  const sub = await createFolder(ann.app, vault, 'Rome', top.id);
  const item = await saveItem(ann.app, sub, { value: { title: 'Hotel' } as never });
  return { vault, top, sub, item, folders: [top, sub] };
}

describe('folder shares', () => {
  it('shares a tree, then revoking it re-keys it and leaves a tombstone', async () => {
    const { vault, top, sub, item, folders } = await annTree();
    const a = sessionOf(ann);
    await expect(shareFolderTree(ann.app, a, folders, top, personOf(bo), 'read')).resolves.toEqual({
      shared: 2,
    });
    const seen = await listSharedWithMe(bo.app, sessionOf(bo));
    expect(seen.map((folder) => [folder.name, folder.sharedBy, folder.readOnly])).toEqual([
      ['Rome', 'ann@example.com', true],
      ['Trips', 'ann@example.com', true],
    ]);
    const boKey = seen.find((folder) => folder.id === sub.id)!.key;
    const read = await bo.app.get<{ items: { id: string; ciphertext: string }[] }>(
      `/api/folders/${sub.id}/items`,
    );
    await expect(decryptJson(boKey, item.id, read.items[0]!.ciphertext)).resolves.toMatchObject({
      title: 'Hotel',
    });
    expect(await failureOf(shareFolder(ann.app, a, top, personOf(bo), 'read'))).toMatchObject({
      status: 409,
      code: 'already_shared',
    });

    const cursor = await cursorOf(bo.app);
    const rekeyed = await revokeFolderTree(ann.app, a, vault, folders, top, bo.id);
    expect(rekeyed.map((folder) => [folder.id, folder.keyVersion])).toEqual([
      [sub.id, 2],
      [top.id, 2],
    ]);
    const after = await bo.app.get<{ tombstones: { kind: string; id: string }[] }>(
      `/api/sync?since=${cursor}`,
    );
    expect(after.tombstones).toEqual(
      expect.arrayContaining([
        { kind: 'share', id: sub.id },
        { kind: 'share', id: top.id },
      ]),
    );
    expect(await failureOf(bo.app.get(`/api/folders/${sub.id}/items`))).toMatchObject({
      status: 404,
    });
    await expect(listSharedWithMe(bo.app, sessionOf(bo))).resolves.toEqual([]);
    // The item keeps its version, under the new key only.
    const annView = await ann.app.get<{
      items: { id: string; version: number; ciphertext: string }[];
    }>(`/api/folders/${sub.id}/items`);
    expect(annView.items[0]!.version).toBe(item.version);
    await expect(decryptJson(boKey, item.id, annView.items[0]!.ciphertext)).rejects.toMatchObject({
      code: 'DECRYPT_FAILED',
    });
    await expect(
      decryptJson(rekeyed[0]!.key, item.id, annView.items[0]!.ciphertext),
    ).resolves.toMatchObject({ title: 'Hotel' });
  });

  it('keeps the other shares through a revocation, under the new key', async () => {
    const { vault, sub } = await annTree();
    const a = sessionOf(ann);
    await shareFolder(ann.app, a, sub, personOf(bo), 'read');
    await shareFolder(ann.app, a, sub, personOf(cy), 'fill');
    const [rekeyed] = await revokeFolderTree(ann.app, a, vault, [sub], sub, bo.id);
    const shares = await listFolderShares(ann.app, a, sub);
    expect(shares.map((share) => [share.email, share.access, share.groupId])).toEqual([
      ['cy@example.com', 'fill', null],
    ]);
    const cySees = await listSharedWithMe(cy.app, sessionOf(cy));
    expect(cySees.find((folder) => folder.id === sub.id)?.key).toEqual(rekeyed!.key);
  });

  it('takes a rotation larger than the usual body limit', async () => {
    const vault = await createVault(ann.app, sessionOf(ann), 'Big');
    const folder = await createFolder(ann.app, vault, 'Many');
    const note = 'n'.repeat(6000);
    await Promise.all(
      Array.from({ length: 200 }, (_, n) =>
        saveItem(ann.app, folder, { id: `big-${n}`, value: { title: `${n}`, note } as never }),
      ),
    );
    const [rekeyed] = await revokeFolderTree(
      ann.app,
      sessionOf(ann),
      vault,
      [folder],
      folder,
      bo.id,
    );
    // Bo holds none of it yet: there is nothing to re-key.
    expect(rekeyed).toBeUndefined();
    await shareFolder(ann.app, sessionOf(ann), folder, personOf(bo), 'read');
    const [done] = await revokeFolderTree(ann.app, sessionOf(ann), vault, [folder], folder, bo.id);
    expect(done!.keyVersion).toBe(2);
  });

  describe('refuses a rotation when something changed meanwhile', () => {
    type Listed = { items: { id: string; version: number; ciphertext: string }[] };
    const meanwhile: Record<string, (folder: OpsFolder, itemId: string) => Promise<unknown>> = {
      edit: (folder, id) =>
        saveItem(ann.app, folder, { id, version: 1, value: { title: 'Moved' } as never }),
      add: (folder) => saveItem(ann.app, folder, { value: { title: 'New' } as never }),
      upload: (folder) =>
        ann.app.post(`/api/folders/${folder.id}/files`, {
          id: `up-${folder.id}`,
          wrappedFileKey: 'v1.fk',
          header: 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA',
          keyVersion: 1,
          size: 100,
          chunkCount: 1,
        }),
      nothing: async () => undefined,
    };

    it.each([
      ['an item edited after it was read', 'edit', {}, 'stale_items'],
      ['an item added after the list was read', 'add', {}, 'stale_items'],
      ['an upload not yet committed', 'upload', {}, 'stale_files'],
      ['an old key version', 'nothing', { keyVersion: 2 }, 'stale_key'],
      [
        'a share that is not there',
        'nothing',
        { shares: [{ granteeId: 'bo-x', sealedFolderKey: 'v1.k', access: 'read' }] },
        'stale_shares',
      ],
    ])('%s', async (_, change, extra, code) => {
      const { sub, item } = await annTree();
      const listed = await ann.app.get<Listed>(`/api/folders/${sub.id}/items`);
      await meanwhile[change]!(sub, item.id);
      const body = {
        keyVersion: 1,
        wrappedFolderKey: 'v1.new-key',
        encryptedName: 'v1.new-name',
        items: listed.items,
        files: [],
        shares: [],
        ...extra,
      };
      expect(await failureOf(ann.app.post(`/api/folders/${sub.id}/rotate`, body))).toMatchObject({
        status: 409,
        code,
      });
      // Nothing moved: the folder keeps its key, and the edit is kept.
      const now = await ann.app.get<Listed & { keyVersion: number }>(
        `/api/folders/${sub.id}/items`,
      );
      expect(now.keyVersion).toBe(1);
      if (change === 'edit') expect(now.items[0]!.version).toBe(2);
    });
  });
});

describe('shared vaults', () => {
  let vault: OpsVault;
  beforeAll(async () => {
    const made = await createVault(ann.app, sessionOf(ann), 'Family');
    await createFolder(ann.app, made, 'Bills');
    vault = await convertToSharedVault(ann.app, sessionOf(ann), made);
    vault = (await listVaults(ann.app, sessionOf(ann))).find((listed) => listed.id === made.id)!;
  });

  it('refuses members for a vault that is not shared', async () => {
    const personal = await createVault(ann.app, sessionOf(ann), 'Mine');
    expect(
      await failureOf(addVaultMember(ann.app, sessionOf(ann), personal, personOf(bo), 'member')),
    ).toMatchObject({ status: 409, code: 'personal_vault' });
  });

  it('removing a member raises the key version, keeps the folder keys, and shuts them out', async () => {
    expect(vault.kind).toBe('shared');
    await addVaultMember(ann.app, sessionOf(ann), vault, personOf(bo), 'member');
    await addVaultMember(ann.app, sessionOf(ann), vault, personOf(cy), 'member');
    const before = await listFolders(ann.app, vault);
    const cyVault = (await listVaults(cy.app, sessionOf(cy))).find(
      (listed) => listed.id === vault.id,
    )!;
    expect(cyVault.name).toBe('Family');
    const members = await listVaultMembers(ann.app, sessionOf(ann), vault);
    expect(members.map((member) => [member.email, member.role, member.self])).toEqual([
      ['ann@example.com', 'owner', true],
      ['bo@example.com', 'member', false],
      ['cy@example.com', 'member', false],
    ]);
    const cursor = await cursorOf(cy.app);

    const rotated = await removeVaultMember(ann.app, sessionOf(ann), vault, cy.id);
    expect(rotated.keyVersion).toBe(vault.keyVersion + 1);
    const after = await listFolders(ann.app, rotated);
    expect(after.map((folder) => folder.key)).toEqual(before.map((folder) => folder.key));
    const boVault = (await listVaults(bo.app, sessionOf(bo))).find(
      (listed) => listed.id === vault.id,
    )!;
    expect(boVault.key).toEqual(rotated.key);
    expect(boVault.name).toBe('Family');

    expect(await failureOf(cy.app.get(`/api/vaults/${vault.id}/folders`))).toMatchObject({
      status: 404,
    });
    expect(await failureOf(cy.app.get(`/api/folders/${before[0]!.id}/items`))).toMatchObject({
      status: 404,
    });
    const cySync = await cy.app.get<{ tombstones: unknown[] }>(`/api/sync?since=${cursor}`);
    expect(cySync.tombstones).toContainEqual({ kind: 'member', id: vault.id });
    vault = rotated;
  });

  it('refuses a vault rotation that would leave no owner or give a re-keyed folder its old key', async () => {
    const folders = await ann.app.get<{
      folders: { id: string; wrappedFolderKey: string; keyVersion: number }[];
    }>(`/api/vaults/${vault.id}/folders`);
    const body = (change: Record<string, unknown>) => ({
      keyVersion: vault.keyVersion,
      encryptedName: 'v1.name',
      members: [{ userId: ann.id, keyWrapped: 'v1.k', role: 'owner' }],
      folders: folders.folders.map(({ id, wrappedFolderKey, keyVersion }) => ({
        id,
        wrappedFolderKey,
        keyVersion,
      })),
      ...change,
    });
    const rotate = (change: Record<string, unknown>) =>
      failureOf(ann.app.post(`/api/vaults/${vault.id}/rotate`, body(change)));
    expect(
      await rotate({ members: [{ userId: ann.id, keyWrapped: 'v1.k', role: 'member' }] }),
    ).toMatchObject({
      status: 409,
      code: 'needs_an_owner',
    });
    expect(await rotate({ keyVersion: vault.keyVersion - 1 })).toMatchObject({
      code: 'stale_vault',
    });
    expect(
      await rotate({
        folders: folders.folders.map((folder) => ({
          ...folder,
          keyVersion: folder.keyVersion + 1,
        })),
      }),
    ).toMatchObject({ status: 409, code: 'stale_folders' });
    expect(await rotate({ folders: [] })).toMatchObject({ code: 'stale_folders' });
    expect(
      await rotate({ members: [{ userId: cy.id, keyWrapped: 'v1.k', role: 'owner' }] }),
    ).toMatchObject({
      code: 'stale_vault',
    });
  });
});

describe('contacts and look-up', () => {
  it('keeps each caller its own pins, only for existing people', async () => {
    await ann.app.put(`/api/me/contacts/${bo.id}`, { sealedPin: 'v1.pin' });
    await expect(ann.app.get('/api/me/contacts')).resolves.toMatchObject({
      contacts: expect.arrayContaining([{ contactId: bo.id, sealedPin: 'v1.pin' }]),
    });
    await expect(cy.app.get('/api/me/contacts')).resolves.toEqual({ contacts: [] });
    expect(
      await failureOf(ann.app.put('/api/me/contacts/nobody', { sealedPin: 'v1.pin' })),
    ).toMatchObject({
      status: 404,
    });
    expect(
      await failureOf(ann.app.put(`/api/me/contacts/${bo.id}`, { sealedPin: 'x'.repeat(5000) })),
    ).toMatchObject({ status: 400 });
  });

  it('finds a person by e-mail, a limited number of times', async () => {
    const found = await lookupUser(cy.app, sessionOf(cy), ' BO@example.com');
    expect(found).toMatchObject({
      id: bo.id,
      email: 'bo@example.com',
      publicKey: bo.publicKey,
      verified: false,
    });
    expect(await failureOf(lookupUser(cy.app, sessionOf(cy), 'nobody@example.com'))).toMatchObject({
      status: 404,
      code: 'no_account',
    });
    service.advance(LOOKUP_WINDOW_MS);
    for (let count = 0; count < LOOKUPS_PER_WINDOW; count += 1)
      await cy.app.get('/api/users/lookup?email=bo%40example.com');
    expect(await failureOf(cy.app.get('/api/users/lookup?email=bo%40example.com'))).toMatchObject({
      status: 429,
      code: 'rate_limited',
    });
    service.advance(LOOKUP_WINDOW_MS);
    await expect(cy.app.get('/api/users/lookup?email=bo%40example.com')).resolves.toMatchObject({
      id: bo.id,
    });
  });
});

describe('other accounts', () => {
  it('are refused on every route', async () => {
    const { vault, top } = await annTree();
    const shared = await convertToSharedVault(
      ann.app,
      sessionOf(ann),
      await createVault(ann.app, sessionOf(ann), 'S'),
    );
    const folderBody = {
      keyVersion: 1,
      wrappedFolderKey: 'v1.k',
      encryptedName: 'v1.n',
      items: [],
      files: [],
      shares: [],
    };
    const vaultBody = { keyVersion: 1, encryptedName: 'v1.n', members: [], folders: [] };
    const refusals = await Promise.all([
      failureOf(bo.app.get(`/api/folders/${top.id}/shares`)),
      failureOf(
        bo.app.post(`/api/folders/${top.id}/shares`, {
          granteeId: bo.id,
          sealedFolderKey: 'v1.k',
          access: 'read',
          keyVersion: 1,
        }),
      ),
      failureOf(bo.app.get(`/api/folders/${top.id}/files`)),
      failureOf(bo.app.post(`/api/folders/${top.id}/rotate`, folderBody)),
      failureOf(bo.app.post(`/api/vaults/${vault.id}/convert`, { ownerKeyWrapped: 'v1.k' })),
      failureOf(bo.app.get(`/api/vaults/${shared.id}/members`)),
      failureOf(
        bo.app.post(`/api/vaults/${shared.id}/members`, {
          userId: bo.id,
          keyWrapped: 'v1.k',
          role: 'owner',
          keyVersion: 1,
        }),
      ),
      failureOf(bo.app.post(`/api/vaults/${shared.id}/rotate`, vaultBody)),
    ]);
    expect(refusals.map((error) => (error as { status: number }).status)).toEqual(
      Array(8).fill(404),
    );

    // A grantee sees the folder but may not share it on, list its shares or re-key it.
    await shareFolder(ann.app, sessionOf(ann), top, personOf(bo), 'write');
    const asGrantee = await Promise.all([
      failureOf(bo.app.get(`/api/folders/${top.id}/shares`)),
      failureOf(
        bo.app.post(`/api/folders/${top.id}/shares`, {
          granteeId: cy.id,
          sealedFolderKey: 'v1.k',
          access: 'read',
          keyVersion: 1,
        }),
      ),
      failureOf(bo.app.post(`/api/folders/${top.id}/rotate`, folderBody)),
    ]);
    expect(asGrantee).toEqual(
      Array(3).fill(expect.objectContaining({ status: 403, code: 'owner_only' })),
    );

    const stranger = createHttp({ base: service.url });
    const signedOut = await Promise.all(
      [
        stranger.get('/api/me/contacts'),
        stranger.get('/api/users/lookup?email=ann%40example.com'),
        stranger.get('/api/shared-with-me'),
        stranger.get(`/api/folders/${top.id}/shares`),
      ].map(failureOf),
    );
    expect(signedOut).toEqual(Array(4).fill(expect.objectContaining({ status: 401 })));
  });

  it('lets a member of a shared vault read its members but not change them', async () => {
    const shared = await convertToSharedVault(
      ann.app,
      sessionOf(ann),
      await createVault(ann.app, sessionOf(ann), 'Club'),
    );
    await addVaultMember(ann.app, sessionOf(ann), shared, personOf(bo), 'member');
    await expect(bo.app.get(`/api/vaults/${shared.id}/members`)).resolves.toMatchObject({
      members: expect.arrayContaining([expect.objectContaining({ userId: bo.id, role: 'member' })]),
    });
    expect(
      await failureOf(
        bo.app.post(`/api/vaults/${shared.id}/members`, {
          userId: cy.id,
          keyWrapped: 'v1.k',
          role: 'member',
          keyVersion: 1,
        }),
      ),
    ).toMatchObject({ status: 403, code: 'owner_only' });
    void encryptJson;
  });
});
