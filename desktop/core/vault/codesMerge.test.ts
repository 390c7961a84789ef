import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { encryptJson, encryptVaultName, newVaultKey } from '../../../web/core/crypto';
import { startTestService, type TestService } from '../../../service/testing/testService';
import type { OpenContext } from '../session';
import { login, signedInCore } from '../testing';

let service: TestService;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

const secret = 'JBSWY3DPEHPK3PXP';
const code = (title: string) => login(title, {}, { totp: secret });

/** A personal vault named "Codes" with the given id, as another device would have made it. */
async function codesVault({ http, client, keys }: OpenContext, id: string) {
  const { vaultKey, wrappedVaultKey } = await newVaultKey(keys.vmk);
  await http.post('/api/vaults', {
    id,
    kind: 'personal',
    encryptedName: await encryptVaultName(vaultKey, id, 'Codes'),
    keyWrapped: wrappedVaultKey,
  });
  await client.sync();
}

/** An item no key of this account opens. */
async function unreadableItem({ http, client }: OpenContext, folderId: string) {
  const id = crypto.randomUUID();
  const folder = client.folders.find((entry) => entry.id === folderId)!;
  await http.put(`/api/items/${id}`, {
    folderId,
    ciphertext: await encryptJson(crypto.getRandomValues(new Uint8Array(32)), id, code('lost')),
    version: 0,
    keyVersion: folder.keyVersion,
  });
  return id;
}

describe('merging the codes vaults', () => {
  it('moves readable codes into the first vault and prunes the emptied lists', async () => {
    const { core } = await signedInCore({ service, email: 'codes@example.com' });
    const open = await core.ensureOpen();
    const { client } = open;
    const [target, source, third] = [
      crypto.randomUUID(),
      crypto.randomUUID(),
      crypto.randomUUID(),
    ].sort();
    for (const id of [target!, source!, third!]) await codesVault(open, id);
    const make = (vaultId: string, name: string, parentId?: string) =>
      client.createFolder({ vaultId, name, ...(parentId ? { parentId } : {}) });

    const home = await make(target!, 'Codes');
    const work = await make(target!, 'Work', home);
    const spareWork = await make(target!, 'Work', home);
    const spares = [await make(target!, 'Spare'), await make(target!, 'Spare')];

    const sourceRoot = await make(source!, 'Codes');
    const sourceWork = await make(source!, 'Work', sourceRoot);
    const sourceDeep = await make(source!, 'Deep', sourceWork);
    const sourceOld = await make(source!, 'Old');
    await client.save({ folderId: sourceRoot, value: code('x') });
    await client.save({ folderId: sourceWork, value: code('y') });
    await client.save({ folderId: sourceDeep, value: code('z') });

    const thirdRoot = await make(third!, 'Codes');
    await client.save({ folderId: thirdRoot, value: code('w') });
    const lost = await unreadableItem(open, thirdRoot);
    await client.sync();

    const reply = await core.handle({ type: 'authList' });
    expect(reply.ok).toBe(true);
    const list = (reply as { value: { rows: { name: string; folderId: string }[] } }).value;
    await client.sync();

    const folderOf = (name: string) => list.rows.find((row) => row.name === name)?.folderId;
    // Of two lists with the same name and parent, the one holding items stays, else the smaller id.
    const keptWork = folderOf('y')!;
    expect([work, spareWork]).toContain(keptWork);
    const keptSpare = [...spares].sort()[0]!;
    const deep = client.folders.find(
      (folder) => folder.vaultId === target && folder.name === 'Deep',
    );
    expect(deep?.parentId).toBe(keptWork);
    expect({ x: folderOf('x'), y: folderOf('y'), z: folderOf('z'), w: folderOf('w') }).toEqual({
      x: home,
      y: keptWork,
      z: deep!.id,
      w: home,
    });
    expect(list.rows.map((row) => row.name).sort()).toEqual(['w', 'x', 'y', 'z']);

    const left = (vaultId: string) =>
      client.folders
        .filter((folder) => folder.vaultId === vaultId)
        .map((folder) => folder.id)
        .sort();
    expect(left(target!)).toEqual([home, keptWork, deep!.id, keptSpare].sort());
    // The emptied lists that the target also has are gone; one it lacks stays.
    expect(left(source!)).toEqual([sourceOld]);
    // A list still holding an item that cannot be read is never deleted, nor the item moved.
    expect(left(third!)).toEqual([thirdRoot]);
    expect(client.items().find((item) => item.id === lost)).toMatchObject({
      folderId: thirdRoot,
      error: 'unreadable',
    });
  });
});
