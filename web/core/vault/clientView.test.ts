import { describe, expect, it } from 'vitest';
import { randomKey } from '../crypto';
import { listItems } from '../operations';
import { account, clientOf, login, syncedClient, titles, vmk } from './testing';

describe('the decrypted view', () => {
  it('opens the personal vault and shows the units with their names', async () => {
    const { client } = await syncedClient();
    expect(client.units.map(({ id, kind, closed, name }) => [id, kind, closed, name])).toEqual([
      ['home', 'personal', false, 'Home'],
      ['work', 'shared', true, 'Work'],
      ['shared', 'group', true, ''],
    ]);
    expect(client.vaults.map(({ id, name, closed }) => [id, name, closed === true])).toEqual([
      ['home', 'Home', false],
      ['work', 'Work', true],
    ]);
    expect(
      client.folders.map(({ id, name, kind, access, via }) => [id, name, kind, access, via]),
    ).toEqual([
      ['cards', 'Cards', 'folder', 'write', 'vault'],
      ['passwords', 'Passwords', 'list', 'write', 'vault'],
    ]);
    expect(client.items().map((item) => [item.id, item.value.title, item.error])).toEqual([
      ['bank', 'Bank', undefined],
      ['broken', '', 'unreadable'],
      ['mail', 'Mail', undefined],
    ]);
  });

  it('shows the other units once opened, shared folders with their access', async () => {
    const { client } = await syncedClient();
    await client.openUnit('work', { vmk });
    await client.openUnit('shared', { vmk });
    expect(
      client.folders
        .filter((folder) => folder.via === 'share')
        .map(({ id, name, access, sharedBy }) => [id, name, access, sharedBy]),
    ).toEqual([
      ['family', 'Family', 'read', 'bo@example.com'],
      ['logins', 'Logins', 'fill', 'bo@example.com'],
    ]);
    expect(titles(client.items())).toEqual(['Bank', '', 'Mail', 'TV', 'Wiki']);
  });

  it('searches titles, usernames and addresses in any case and marks the units used', async () => {
    const { client, advanceMinutes } = await syncedClient();
    await client.openUnit('shared', { vmk });
    expect(titles(client.search('  BANK '))).toEqual(['Bank', 'TV']);
    expect(titles(client.search('ann.b'))).toEqual(['Mail']);
    expect(client.search('')).toHaveLength(4);
    advanceMinutes(14);
    client.search('mail');
    advanceMinutes(14);
    await expect(client.lockTick()).resolves.toEqual({ closed: ['shared'], allClosed: false });
  });

  it('marks the open units of the folders a search of its own found used', async () => {
    const { client, advanceMinutes } = await syncedClient();
    await client.openUnit('work', { vmk });
    await client.openUnit('shared', { vmk });
    const folderOf = (title: string) => client.items().find((item) => item.value.title === title)!;
    advanceMinutes(14);
    client.touchFolders([folderOf('TV').folderId, folderOf('TV').folderId, 'gone']);
    advanceMinutes(14);
    await expect(client.lockTick()).resolves.toEqual({
      closed: ['home', 'work'],
      allClosed: false,
    });
  });

  it('matches a page best first and leaves unreadable items out', async () => {
    const { client } = await syncedClient();
    await client.openUnit('shared', { vmk });
    expect(
      client.matchTiers('https://bank.example/login').map(({ it, tier }) => [it.value.title, tier]),
    ).toEqual([
      ['Bank', 'host'],
      ['TV', 'host'],
    ]);
    expect(titles(client.match('https://nothing.example'))).toEqual([]);
  });

  it('limits a scoped client to "shared" and the named personal vaults', async () => {
    const { service } = await account();
    await service.addPersonalVault(vmk, 'codes', 'Authenticator');
    const { client } = await clientOf(service, { scope: { vaultName: 'Authenticator' } });
    await client.sync();
    expect(client.units.map((unit) => [unit.id, unit.closed])).toEqual([
      ['codes', false],
      ['shared', true],
    ]);
    expect(client.vaults.map((vault) => vault.id)).toEqual(['codes']);
    expect(client.items()).toEqual([]);
    await expect(client.openUnit('home', { vmk })).resolves.toMatchObject({ ok: false, wrong: 0 });
  });

  it('decrypts again exactly the items whose record changed, at every synchronisation', async () => {
    const { client, service, keys } = await syncedClient();
    const before = new Map(client.items().map((item) => [item.id, item]));
    // Each synchronisation brings every record again: only a new ciphertext is read anew,
    // whether its version moved or not.
    await service.addItem(keys.passwords, 'bank', 'passwords', login('Bank 2'), 2);
    await service.addItem(keys.passwords, 'broken', 'passwords', login('Mended'));
    await client.sync();
    await client.sync();
    expect(client.items().map((item) => [item.id, item.version, item.value.title])).toEqual([
      ['bank', 2, 'Bank 2'],
      ['broken', 1, 'Mended'],
      ['mail', 1, 'Mail'],
    ]);
    expect(client.item('mail')).toBe(before.get('mail'));
    const bank = service.items.get('bank')!.ciphertext;
    expect(client.decryptedValue('bank', bank, keys.passwords)).toBe(client.item('bank')!.value);
    const mail = service.items.get('mail')!.ciphertext;
    service.items.delete('mail');
    await client.sync();
    expect(client.item('mail')).toBeUndefined();
    expect(client.decryptedValue('mail', mail, keys.passwords)).toBeUndefined();

    // Items of a closed unit are let go and decrypted again when it opens.
    await client.openUnit('work', { vmk });
    const wiki = client.item('wiki')!;
    await client.closeUnit('work');
    await client.sync();
    expect(client.item('wiki')).toBeUndefined();
    await client.openUnit('work', { vmk });
    expect(client.item('wiki')).toEqual(wiki);
  });

  it('shares a value it decrypted only for the same ciphertext under the same key', async () => {
    const { client, service, keys } = await syncedClient();
    const ciphertext = (id: string) => service.items.get(id)!.ciphertext;
    expect(client.decryptedValue('bank', ciphertext('bank'), keys.passwords)).toBe(
      client.item('bank')!.value,
    );
    const otherKey = await randomKey();
    for (const [id, text, key] of [
      ['bank', ciphertext('mail'), keys.passwords],
      ['bank', ciphertext('bank'), otherKey],
      ['broken', ciphertext('broken'), keys.passwords],
      ['wiki', ciphertext('wiki'), keys.work],
    ] as const)
      expect(client.decryptedValue(id, text, key)).toBeUndefined();

    // A listing of the folder takes the shared values and decrypts only what the view lacks.
    service.items.delete('broken');
    await service.addItem(keys.passwords, 'new', 'passwords', login('New'));
    const folder = { id: 'passwords', key: keys.passwords, keyVersion: 1 };
    const { items } = await listItems(
      service.http,
      folder as Parameters<typeof listItems>[1],
      client.decryptedValue,
    );
    const listed = new Map(items.map((item) => [item.id, item.value]));
    expect(listed.get('bank')).toBe(client.item('bank')!.value);
    expect(listed.get('mail')).toBe(client.item('mail')!.value);
    expect(listed.get('new')).toEqual(login('New'));
  });
});
