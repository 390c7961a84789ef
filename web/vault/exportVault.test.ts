import { describe, expect, it, vi } from 'vitest';
import type { ServiceClient } from '../core/api';
import * as emergency from '../core/emergency';
import type { OpsVault } from '../core/operations';
import { saveVaultExport } from './exportVault';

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
