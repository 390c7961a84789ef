import { describe, expect, it } from 'vitest';
import type { ChecklistTemplate } from '../core/checklists';
import type { OpsFolder } from '../core/operations';
import {
  firstVault,
  offeredAssignments,
  outlineCount,
  visibleFolders,
  type ChecklistVault,
} from './checklistRules';

const folder = (id: string, name: string, kind: OpsFolder['kind'] = 'list'): OpsFolder => ({
  id,
  vaultId: 'v',
  name,
  kind,
  key: new Uint8Array(32),
  keyVersion: 1,
  readOnly: false,
  parentId: null,
});
const template: ChecklistTemplate = { id: 'move', name: 'Move', sections: [] };
const vault = (id: string, extra: Partial<ChecklistVault> = {}): ChecklistVault => ({
  id,
  kind: 'personal',
  role: 'owner',
  keyVersion: 1,
  key: new Uint8Array(32),
  name: id,
  readOnly: false,
  ...extra,
});

describe('checklist screen rules', () => {
  it('offers the built-in checklist first and hides assignments whose folder or template is gone', () => {
    const folders = [folder('f1', 'Kitchen')];
    const offered = offeredAssignments(
      {
        templates: [template],
        assignments: [
          { folderId: 'f1', templateId: 'move' },
          { folderId: null, templateId: 'move' },
          { folderId: 'gone', templateId: 'move' },
          { folderId: 'f1', templateId: 'deleted' },
        ],
      },
      folders,
    );
    expect(offered.map((one) => one.caption)).toEqual([
      'Ostervane (whole vault)',
      'Move on Kitchen',
      'Move (whole vault)',
    ]);
    expect(offeredAssignments(null, folders)).toHaveLength(1);
  });

  it('leaves the two checklist lists out of the folders', () => {
    const shown = visibleFolders([
      folder('a', 'Ostervane checklist'),
      folder('b', 'Checklists'),
      folder('c', 'Checklists', 'folder'),
      folder('d', 'Money'),
    ]);
    expect(shown.map((one) => one.id)).toEqual(['c', 'd']);
  });

  it.each([
    [
      [
        vault('a', { readOnly: true, ownerEmail: 'x@y' }),
        vault('b', { kind: 'shared' }),
        vault('c'),
      ],
      'c',
    ],
    [[vault('a', { key: null }), vault('b', { kind: 'shared' })], 'b'],
    [[vault('a', { key: null })], undefined],
  ])('selects the first open personal vault, else the first open one (%#)', (vaults, id) => {
    expect(firstVault(vaults)?.id).toBe(id);
  });

  it('counts sections and things in words', () => {
    expect(outlineCount(1, 1)).toBe(' 1 section, 1 thing to tick.');
    expect(outlineCount(2, 0)).toBe(' 2 sections, 0 things to tick.');
  });
});
