import { describe, expect, it } from 'vitest';
import type { DecryptedFolder, DecryptedVault } from '../../core/vault';
import { chooseTarget, offeredVaults } from './importTarget';

const key = new Uint8Array(32);
const vault = (id: string, extra: Partial<DecryptedVault> = {}): DecryptedVault => ({
  id,
  kind: 'personal',
  role: 'owner',
  keyVersion: 1,
  name: id,
  key,
  ...extra,
});
const list = (id: string, vaultId: string): DecryptedFolder => ({
  id,
  vaultId,
  name: id,
  kind: 'list',
  key,
  keyVersion: 1,
  access: 'write',
  via: 'vault',
  parentId: null,
});

describe('chooseTarget', () => {
  const shared = vault('team', { kind: 'shared', role: 'member' });
  const home = vault('Home');
  const passwords = vault('Passwords');
  it.each([
    ['the chosen vault', [shared, passwords, home], 'Home', 'Home'],
    ['the "Passwords" vault', [shared, home, passwords], '', 'Passwords'],
    ['a lower-case "passwords" is ordinary', [shared, vault('passwords'), home], '', 'passwords'],
    ['the first personal vault', [shared, home], 'gone', 'Home'],
    ['the first offered vault', [shared], '', 'team'],
    ['none', [vault('Closed', { key: null }), vault('Bad', { error: 'unreadable' })], '', ''],
  ])('falls back to %s', (_, vaults, chosen, expected) => {
    expect(chooseTarget({ vaults, folders: [] }, chosen, null)).toEqual({
      vaultId: expected,
      listId: '',
    });
  });

  it('never offers an inherited vault, nor its lists', () => {
    const data = {
      vaults: [home, vault('Old', { role: 'inherited' })],
      folders: [list('l', 'Old')],
    };
    expect(offeredVaults(data).map((one) => one.id)).toEqual(['Home']);
    expect(chooseTarget(data, '', 'l')).toEqual({ vaultId: 'Home', listId: '' });
  });
});
