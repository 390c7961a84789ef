import { describe, expect, it, vi } from 'vitest';
import type { ServiceClient } from '../core/api';
import * as emergency from '../core/emergency';
import { errorMessage } from '../core/errors/errorMessage';
import type { OpsVault } from '../core/operations';
import type { DecryptedFolder, DecryptedItem } from '../core/vault';
import { backupFileName, backupJson, exportFileName, saveVaultExport } from './exportVault';

vi.mock('../core/emergency', async (original) => ({
  ...(await original<typeof import('../core/emergency')>()),
  exportInheritedVault: vi.fn(),
}));

const vault: OpsVault = {
  id: 'v1',
  kind: 'personal',
  role: 'inherited',
  keyVersion: 1,
  key: new Uint8Array(32),
  name: 'Old things',
  readOnly: true,
};
const http = {} as ServiceClient;

describe('saveVaultExport', () => {
  it('saves the vault record as indented JSON named after the vault', async () => {
    const record: emergency.ExportFile = {
      format: 'tessalock-export-1',
      vault: 'Old things',
      owner: 'mum@example.com',
      folders: [{ name: 'Logins', items: [] }],
    };
    vi.mocked(emergency.exportInheritedVault).mockResolvedValue(record);
    const save = vi.fn(async () => '/home/me/Downloads/tessalock-Old things.json');
    await expect(
      saveVaultExport(http, { ...vault, ownerEmail: 'mum@example.com' }, save),
    ).resolves.toBe('/home/me/Downloads/tessalock-Old things.json');
    expect(emergency.exportInheritedVault).toHaveBeenCalledWith(
      http,
      expect.objectContaining({ id: 'v1', ownerEmail: 'mum@example.com' }),
    );
    const [name, type, bytes] = save.mock.calls[0]! as unknown as [string, string, Uint8Array];
    expect([name, type]).toEqual(['tessalock-Old things.json', 'application/json']);
    expect(new TextDecoder().decode(bytes)).toBe(JSON.stringify(record, null, 2));
  });

  it('saves nothing when the vault cannot be read', async () => {
    vi.mocked(emergency.exportInheritedVault).mockRejectedValue(new Error('offline'));
    const save = vi.fn(async () => undefined);
    await expect(saveVaultExport(http, vault, save)).rejects.toThrow('offline');
    expect(save).not.toHaveBeenCalled();
  });
});

describe('a save that answers nothing', () => {
  it('fails with a sentence for the page', async () => {
    vi.mocked(emergency.exportInheritedVault).mockResolvedValue({
      format: 'tessalock-export-1',
      vault: 'Old things',
      owner: null,
      folders: [],
    });
    const failure = await saveVaultExport(http, vault, async () => undefined).catch(
      (error: unknown) => error,
    );
    expect(errorMessage(failure)).toBe(
      'The export file could not be saved. Check the Downloads folder and try again.',
    );
  });
});

describe('file names', () => {
  it.each([
    ['Work', 'tessalock-Work.json'],
    ['Work/Home', 'tessalock-Work-Home.json'],
    ['a\\b/c', 'tessalock-a-b-c.json'],
    ['', 'tessalock-.json'],
  ])('exports %j as %s', (name, expected) => {
    expect(exportFileName(name)).toBe(expected);
  });

  it('names a backup after the vault and the start of its id', () => {
    expect(backupFileName({ id: '0123456789abcdef', name: 'Home/Old' })).toBe(
      'tessalock-backup-Home-Old-01234567.json',
    );
  });
});

describe('backupJson', () => {
  const folder = (id: string, vaultId: string | null, parentId: string | null, error?: true) =>
    ({
      id,
      vaultId,
      parentId,
      name: `F ${id}`,
      kind: 'passwords',
      key: null,
      keyVersion: 1,
      access: 'write',
      via: 'vault',
      ...(error ? { error: 'unreadable' } : {}),
    }) as unknown as DecryptedFolder;
  const item = (id: string, folderId: string, error?: true) =>
    ({
      id,
      folderId,
      version: 1,
      value: { type: 'login', title: id },
      ...(error ? { error: 'unreadable' } : {}),
    }) as unknown as DecryptedItem;

  it('keeps the readable folders of the vault with their place and readable items', () => {
    const client = {
      folders: [
        folder('a', 'v1', null),
        folder('b', 'v1', 'a'),
        folder('c', 'v1', null, true),
      ].concat([folder('d', 'v2', null)]),
      items: () => [item('i1', 'a'), item('i2', 'b'), item('i3', 'b', true), item('i4', 'd')],
    };
    expect(backupJson(client, { id: 'v1', name: 'Home' })).toEqual({
      format: 'tessalock-export-1',
      vault: 'Home',
      owner: null,
      folders: [
        { id: 'a', parentId: null, name: 'F a', items: [{ type: 'login', title: 'i1' }] },
        { id: 'b', parentId: 'a', name: 'F b', items: [{ type: 'login', title: 'i2' }] },
      ],
    });
  });
});
