import { describe, expect, it } from 'vitest';
import type { OpsVault } from '../../core/operations';
import { shownVaults } from './VaultPage';

const vault = (name: string, kind = 'personal'): OpsVault => ({
  id: name,
  kind,
  role: 'owner',
  keyVersion: 1,
  key: null,
  name,
  readOnly: false,
});
const vaults = [
  vault('My vault'),
  vault('Passwords'),
  vault('Codes'),
  vault('Family', 'shared'),
  vault('Passwords', 'shared'),
];

describe('shownVaults', () => {
  it.each([
    ['', ['My vault', 'Family', 'Passwords']],
    ['  FAM ', ['Family']],
    ['vault', ['My vault']],
    ['codes', []],
  ])('"%s" shows %j', (query, names) => {
    expect(shownVaults(vaults, query).map((one) => one.name)).toEqual(names);
  });
});
