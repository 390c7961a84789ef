import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  authenticatorCode,
  cookieJarFetch,
  startTestService,
  type TestService,
} from '../../service/testing/testService';
import { createHttp } from '../core/api';
import { memoryStore } from '../core/cache';
import { createAccountKeys } from '../core/crypto';
import { fastKdf, weak } from '../core/crypto/testing';
import {
  createFolder,
  createVault,
  deleteVault,
  ensurePersonalVault,
  getReminder,
  listFolders,
  setReminder,
  uploadFile,
  type OpsSession,
  type OpsVault,
} from '../core/operations';
import { createVaultClient, type DecryptedVault, type VaultClient } from '../core/vault';
import { duplicateGroups, mergeDuplicateVaults, mergeServiceHooks } from './mergeVaults';
import type { BackupFile } from '../vault/exportVault';

let service: TestService;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

let accounts = 0;

/**
 * A new account with its first "My vault"; `cut` makes every item write
 * after the given number fail as if the service did not answer.
 */
async function account() {
  const jar = cookieJarFetch();
  let itemWritesLeft = Infinity;
  const fetch = async (url: string, init: RequestInit = {}) => {
    const path = new URL(url).pathname;
    if (init.method === 'PUT' && /^\/api\/items\/[^/]+$/.test(path)) {
      if (itemWritesLeft <= 0) throw new TypeError('fetch failed');
      itemWritesLeft -= 1;
    }
    return jar.fetch(url, init);
  };
  const http = createHttp({ base: service.url, fetch });
  const { record, authKey, session } = await createAccountKeys(
    'a long enough password',
    fastKdf,
    weak,
  );
  accounts += 1;
  const { totpSecret } = await http.post<{ totpSecret: string }>('/api/signup', {
    email: `merge${accounts}@example.com`,
    authKey,
    record,
  });
  await http.post('/api/signup/totp', { code: authenticatorCode(totpSecret, service.now()) });
  service.advance(30_000);
  const ops: OpsSession = {
    vmk: session.vmk,
    keyPair: session.keyPair,
    me: { record: { publicKey: record.publicKey } },
    vaultKeys: new Map(),
  };
  const [first] = (await ensurePersonalVault(http, ops, { folders: ['Letters'] })).filter(
    (vault) => vault.kind === 'personal',
  );
  return {
    http,
    ops,
    first: first!,
    cut(writes: number) {
      itemWritesLeft = writes;
    },
    heal() {
      itemWritesLeft = Infinity;
    },
    client: (): Promise<VaultClient> =>
      createVaultClient({
        http,
        store: memoryStore(),
        vmk: session.vmk,
        keyPair: session.keyPair,
        now: () => service.now(),
      }),
  };
}
type Account = Awaited<ReturnType<typeof account>>;

const note = (title: string, notes = `${title} notes`) => ({
  v: 2,
  type: 'note',
  title,
  fields: { notes },
});

async function vaultWith(who: Account, titles: string[], vault?: OpsVault) {
  const made = vault ?? (await createVault(who.http, who.ops, 'My vault'));
  if (!vault) await createFolder(who.http, made, 'Letters');
  const client = await who.client();
  await client.sync();
  const folder = client.folders.find((entry) => entry.vaultId === made.id)!;
  for (const title of titles) await client.save({ folderId: folder.id, value: note(title) });
  await client.sync();
  return { vault: made, folderId: folder.id };
}

/** Backups by vault id; those listed in `failing` answer no path. */
function backups(failing: string[] = []) {
  const saved = new Map<string, BackupFile>();
  const backup = vi.fn(async (vault: DecryptedVault, record: BackupFile) => {
    if (failing.includes(vault.id)) return undefined;
    saved.set(vault.id, record);
    return `/home/ann/Downloads/${vault.id}.json`;
  });
  return { saved, backup };
}

const titlesIn = (client: VaultClient, vaultId: string) => {
  const folders = new Set(
    client.folders.filter((folder) => folder.vaultId === vaultId).map((folder) => folder.id),
  );
  return client
    .items()
    .filter((item) => folders.has(item.folderId))
    .map((item) => item.value.title)
    .sort();
};

describe('merging duplicate vaults', () => {
  it('keeps the full vault and deletes the empty one after its backup', async () => {
    const ann = await account();
    const ten = Array.from({ length: 10 }, (_, index) => `Note ${index + 1}`);
    await vaultWith(ann, ten, ann.first);
    const empty = await vaultWith(ann, []);
    const client = await ann.client();
    await client.sync();

    const [group] = duplicateGroups(client);
    expect(group).toMatchObject({ name: 'My vault', keep: { id: ann.first.id } });
    expect(group!.extras.map((vault) => vault.id)).toEqual([empty.vault.id]);

    const { saved, backup } = backups();
    const removeVault = vi.fn((vault: DecryptedVault) => {
      // Nothing is deleted before its backup was saved.
      expect(saved.has(vault.id)).toBe(true);
      return deleteVault(ann.http, vault);
    });
    const result = await mergeDuplicateVaults(client, { backup, removeVault });

    expect(result).toEqual({ merged: 1, moved: 0, kept: [], deleted: 1 });
    expect(saved.get(empty.vault.id)).toEqual({
      format: 'tessalock-export-1',
      vault: 'My vault',
      owner: null,
      folders: [{ id: empty.folderId, parentId: null, name: 'Letters', items: [] }],
    });
    expect(client.vaults.map((vault) => vault.id)).toEqual([ann.first.id]);
    expect(titlesIn(client, ann.first.id)).toEqual([...ten].sort());
    expect(duplicateGroups(client)).toEqual([]);
  });

  it('leaves alone vaults with files, unreadable items or an unsaved backup', async () => {
    const bo = await account();
    await vaultWith(bo, ['One', 'Two', 'Three'], bo.first);
    const withFiles = await vaultWith(bo, ['Scan']);
    const unreadable = await vaultWith(bo, []);
    const unsaved = await vaultWith(bo, ['Plain']);

    // An item whose only file is an earlier version still refers to a file.
    const letters = (await listFolders(bo.http, withFiles.vault)).find(
      (folder) => folder.name === 'Letters',
    )!;
    const { fileId } = await uploadFile(bo.http, letters, new Uint8Array([1, 2, 3]));
    const setup = await bo.client();
    await setup.sync();
    const scan = setup.items().find((item) => item.value.title === 'Scan')!;
    await setup.save({
      id: scan.id,
      value: {
        ...scan.value,
        versions: [
          {
            fileId,
            name: 'scan.pdf',
            type: 'application/pdf',
            size: 3,
            savedAt: '2030-01-01T00:00:00.000Z',
          },
        ],
      },
    });
    await setup.sync();
    await bo.http.put(`/api/items/${crypto.randomUUID()}`, {
      folderId: unreadable.folderId,
      ciphertext: 'v1.AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.AAAAAAAAAAAAAAAAAAAAAAAA',
      version: 0,
      keyVersion: 1,
    });

    const client = await bo.client();
    await client.sync();
    const { backup } = backups([unsaved.vault.id]);
    const removeVault = vi.fn((vault: DecryptedVault) => deleteVault(bo.http, vault));
    const result = await mergeDuplicateVaults(client, { backup, removeVault });

    expect(removeVault).not.toHaveBeenCalled();
    expect(result.deleted).toBe(0);
    expect([...result.kept].sort()).toEqual(
      [
        'My vault: has items with files',
        'My vault: some of its content cannot be read',
        'My vault: the backup file was not saved',
      ].sort(),
    );
    expect(client.vaults).toHaveLength(4);
    expect(titlesIn(client, bo.first.id)).toEqual(['One', 'Three', 'Two']);
  });

  it('makes no duplicates when a retry follows a failure half-way, and keeps reminders', async () => {
    const cy = await account();
    const kept = ['Kept 1', 'Kept 2', 'Kept 3', 'Kept 4', 'Kept 5'];
    await vaultWith(cy, kept, cy.first);
    const extra = await vaultWith(cy, ['A', 'B', 'C', 'D']);
    const client = await cy.client();
    await client.sync();
    const passport = client.items().find((item) => item.value.title === 'B')!;
    const reminder = { email: 'cy@example.com', expiresOn: '2031-05-01', leadDays: 14 };
    await setReminder(cy.http, passport.id, reminder);

    const { backup } = backups();
    const removeVault = vi.fn((vault: DecryptedVault) => deleteVault(cy.http, vault));
    const options = { backup, removeVault, ...mergeServiceHooks(cy.http) };
    cy.cut(2);
    await expect(mergeDuplicateVaults(client, options)).rejects.toMatchObject({
      code: 'offline',
    });
    expect(removeVault).not.toHaveBeenCalled();

    cy.heal();
    const result = await mergeDuplicateVaults(client, options);
    expect(result).toMatchObject({ merged: 1, deleted: 1, kept: [] });
    const fresh = await cy.client();
    await fresh.sync();
    expect(fresh.vaults.map((vault) => vault.id)).toEqual([cy.first.id]);
    expect(titlesIn(fresh, cy.first.id)).toEqual(['A', 'B', 'C', 'D', ...kept].sort());
    const copy = fresh.items().find((item) => item.value.title === 'B')!;
    expect(copy.id).not.toBe(passport.id);
    await expect(getReminder(cy.http, copy.id)).resolves.toEqual(reminder);
    expect(extra.vault.id).not.toBe(cy.first.id);
  });
});
