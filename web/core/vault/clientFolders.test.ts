import { describe, expect, it } from 'vitest';
import { type NewFolder } from './vaultClient';
import { ApiError } from '../api';
import { account, clientOf, failureOf, syncedClient, vmk } from './testing';

describe('folders', () => {
  it.each<[string, NewFolder & { open?: boolean }, number, string]>([
    ['an empty name', { vaultId: 'home', name: '   ' }, 400, 'bad_request'],
    ['a name of 201 characters', { vaultId: 'home', name: 'x'.repeat(201) }, 400, 'bad_request'],
    ['a shared folder as parent', { name: 'Sub', parentId: 'family' }, 404, 'not_found'],
    ['a closed vault', { vaultId: 'work', name: 'New' }, 404, 'not_found'],
    [
      'a shared vault the account does not own',
      { vaultId: 'work', name: 'New', open: true },
      403,
      'read_only',
    ],
  ])('refuses a folder in %s', async (_, { open, ...folder }, status, code) => {
    const { client } = await syncedClient();
    await client.openUnit('shared', { vmk });
    if (open) await client.openUnit('work', { vmk });
    await expect(failureOf(client.createFolder(folder))).resolves.toMatchObject({ status, code });
  });

  it('makes a folder, under a parent too, and deletes it', async () => {
    const { client, service } = await syncedClient();
    await expect(
      client.createFolder({ vaultId: 'home', name: ' Travel ', kind: 'folder' }),
    ).resolves.toBe('new-1');
    await client.createFolder({ name: 'Visas', parentId: 'new-1' });
    expect(
      client.folders
        .filter((folder) => folder.id.startsWith('new-'))
        .map(({ name, kind, parentId }) => [name, kind, parentId]),
    ).toEqual([
      ['Travel', 'folder', null],
      ['Visas', 'list', 'new-1'],
    ]);
    await client.deleteFolder('new-2');
    await client.deleteFolder('new-2');
    expect(service.folders.has('new-2')).toBe(false);
  });

  it('makes a base list once: the vault and its top folder of that name', async () => {
    const { client, service } = await syncedClient();
    const listId = await client.ensureBaseList('Authenticator');
    const vault = client.vaults.find((candidate) => candidate.name === 'Authenticator');
    expect(vault).toMatchObject({ id: 'new-1', kind: 'personal', role: 'owner' });
    expect(vault!.key).toBeInstanceOf(Uint8Array);
    expect(client.folders.find((folder) => folder.id === listId)).toMatchObject({
      name: 'Authenticator',
      parentId: null,
    });
    const posts = service.log.filter((line) => line.startsWith('POST')).length;
    await expect(client.ensureBaseList('Authenticator')).resolves.toBe(listId);
    expect(service.log.filter((line) => line.startsWith('POST'))).toHaveLength(posts);
  });

  it('never makes a second vault of the name of a closed one', async () => {
    const { client } = await syncedClient();
    await client.closeUnit('home');
    await expect(failureOf(client.ensureBaseList('Home'))).resolves.toMatchObject({
      status: 423,
      code: 'vault_closed',
    });
    expect(client.vaults.filter((vault) => vault.name === 'Home')).toHaveLength(1);
  });

  it('makes no base list while no synchronisation has gone through', async () => {
    const { service } = await account();
    const { client } = await clientOf(service);
    service.intercept((_, path) => {
      if (path.startsWith('/api/sync')) throw new ApiError(0, 'offline');
    });
    await expect(failureOf(client.ensureBaseList('Passwords'))).resolves.toMatchObject({
      code: 'offline',
    });
    expect(service.log.filter((line) => line.startsWith('POST'))).toEqual([]);
  });
});
