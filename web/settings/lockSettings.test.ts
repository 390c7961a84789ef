import { describe, expect, it } from 'vitest';
import type { DecryptedFolder, DecryptedItem, DecryptedVault } from '../core/vault';
import {
  applyLockSettings,
  lockTimeLabel,
  mergeLockSettings,
  touchedKey,
  validLockForm,
} from './lockSettings';
import { duplicateGroups } from './mergeVaults';

describe('lock times', () => {
  it.each([
    [90, '90 minutes'],
    [120, '2 hours'],
    [1440, '1 day'],
    [2880, '2 days'],
    [15, '15 minutes'],
    [43200, '30 days'],
    [0, 'Pick…'],
    [2.5, 'Pick…'],
    [Number.NaN, 'Pick…'],
  ])('%s minutes read "%s"', (minutes, label) => {
    expect(lockTimeLabel(minutes)).toBe(label);
  });

  it.each([
    [1, true],
    [43200, true],
    [0, false],
    [43201, false],
    [2.5, false],
    [Number.NaN, false],
  ])('a lock time of %s may be saved: %s', (minutes, valid) => {
    const form = {
      home: { lockMinutes: 15, openOnUnlock: true },
      work: { lockMinutes: minutes, openOnUnlock: false },
    };
    expect(validLockForm(form)).toBe(valid);
  });
});

describe('lock settings from two devices', () => {
  const fresh = {
    home: { lockMinutes: 60, openOnUnlock: false },
    work: { lockMinutes: 480, openOnUnlock: true },
  };
  const form = {
    home: { lockMinutes: 30, openOnUnlock: true },
    work: { lockMinutes: 15, openOnUnlock: false },
  };
  const touched = new Set([touchedKey('home', 'lockMinutes')]);

  it("stores the touched entries and keeps another device's change to the rest", () => {
    expect(applyLockSettings(fresh, form, touched)).toEqual({
      v: 1,
      units: {
        home: { lockMinutes: 30, openOnUnlock: false },
        work: { lockMinutes: 480, openOnUnlock: true },
      },
    });
  });

  it("stores the form's values of a unit the client has no settings for", () => {
    expect(applyLockSettings({}, { home: form.home }, new Set())).toEqual({
      v: 1,
      units: { home: form.home },
    });
  });

  it('refills the form from fresh settings, keeping what the user touched', () => {
    expect(
      mergeLockSettings(
        form,
        { ...fresh, shared: { lockMinutes: 15, openOnUnlock: false } },
        touched,
      ),
    ).toEqual({
      home: { lockMinutes: 30, openOnUnlock: false },
      work: { lockMinutes: 480, openOnUnlock: true },
      shared: { lockMinutes: 15, openOnUnlock: false },
    });
  });
});

describe('duplicate vaults', () => {
  const vault = (
    id: string,
    name: string,
    extra: Partial<DecryptedVault> = {},
  ): DecryptedVault => ({
    id,
    kind: 'personal',
    role: 'owner',
    keyVersion: 1,
    name,
    key: new Uint8Array(32),
    ...extra,
  });
  const folder = (id: string, vaultId: string): DecryptedFolder => ({
    id,
    vaultId,
    name: 'Letters',
    kind: 'list',
    key: new Uint8Array(32),
    keyVersion: 1,
    access: 'write',
    via: 'vault',
    parentId: null,
  });
  const items = (folderId: string, count: number, extra: Partial<DecryptedItem> = {}) =>
    Array.from({ length: count }, (_, index): DecryptedItem => ({
      id: `${folderId}-${index}`,
      folderId,
      version: 1,
      value: { v: 2, type: 'note', title: `${index}`, fields: {} } as never,
      ...extra,
    }));

  it('groups personal vaults by exact name, the one with most readable items first, then by id', () => {
    const vaults = [
      vault('b', 'Home'),
      vault('a', 'Home'),
      vault('c', 'Home'),
      vault('d', 'home'),
      vault('e', 'Work'),
      vault('f', 'Work'),
      vault('g', 'Solo'),
      vault('h', 'Home', { kind: 'shared' }),
      vault('i', '', {}),
      vault('j', ''),
      vault('k', 'Home', { error: 'unreadable' }),
    ];
    const folders = vaults.map((entry) => folder(`${entry.id}1`, entry.id));
    const client = {
      vaults,
      folders,
      items: () => [
        ...items('b1', 2),
        ...items('a1', 2),
        ...items('c1', 1),
        ...items('c1', 5, { error: 'unreadable' }).map((item) => ({ ...item, id: `x${item.id}` })),
        ...items('f1', 1),
      ],
    };
    const groups = duplicateGroups(client);
    expect(
      groups.map((group) => [group.name, group.keep.id, group.extras.map((entry) => entry.id)]),
    ).toEqual([
      ['Home', 'a', ['b', 'c']],
      ['Work', 'f', ['e']],
    ]);
    expect(groups[0]!.counts).toEqual({ a: 2, b: 2, c: 1 });
  });
});
