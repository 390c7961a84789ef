import { describe, expect, it } from 'vitest';
import {
  canMove,
  hasSublists,
  markClosed,
  menuPlacement,
  moveChoices,
  movedNotice,
  onlyPrivateVault,
  parentChoices,
  sharedWithYou,
  uploadText,
  vaultMenu,
  type MenuContext,
} from './pageRules';
import type { PageFolder, PageVault } from './seams';

const vault = (over: Partial<PageVault> = {}): PageVault => ({
  id: 'v1',
  kind: 'personal',
  role: 'owner',
  keyVersion: 1,
  key: new Uint8Array(32),
  name: 'Home',
  readOnly: false,
  ...over,
});
const everything: MenuContext = {
  client: true,
  personalCount: 2,
  exportAllowed: true,
  has: { members: true, destruct: true, password: true, share: true, delete: true, export: true },
};
const labels = (unit: PageVault, context: MenuContext = everything) =>
  vaultMenu(unit, context).map((entry) => entry.label);

describe('vaultMenu', () => {
  it.each([
    [
      'own personal vault',
      vault(),
      everything,
      [
        'Lock Home',
        'Change picture',
        'Lock settings',
        'Self-destruct',
        'Vault password',
        'Rename vault',
        'Share this vault',
        'Delete vault',
        'Export',
      ],
    ],
    [
      'shared vault the user owns but did not make',
      vault({ kind: 'shared' }),
      everything,
      [
        'Lock Home',
        'Change picture',
        'Lock settings',
        'Members',
        'Vault password',
        'Rename vault',
        'Export',
      ],
    ],
    [
      'shared vault the user made, as a member',
      vault({ kind: 'shared', role: 'member', createdByMe: true }),
      everything,
      ['Lock Home', 'Change picture', 'Lock settings', 'Members', 'Vault password', 'Export'],
    ],
    [
      'shared vault made by the owner',
      vault({ kind: 'shared', createdByMe: true }),
      everything,
      [
        'Lock Home',
        'Change picture',
        'Lock settings',
        'Members',
        'Vault password',
        'Rename vault',
        'Delete vault',
        'Export',
      ],
    ],
    ['inherited vault', vault({ readOnly: true, role: 'inherited' }), everything, ['Export']],
    [
      'incoming unit',
      vault({ id: 'shared-with-me', kind: 'incoming', role: 'member', name: 'Shared with me' }),
      everything,
      ['Lock Shared with me', 'Lock settings'],
    ],
    [
      'no client, no export, no panels yet',
      vault(),
      { client: false, personalCount: 2, exportAllowed: false, has: {} },
      ['Change picture', 'Rename vault'],
    ],
    [
      'export refused by the policy',
      vault({ kind: 'shared' }),
      { ...everything, exportAllowed: false },
      ['Lock Home', 'Change picture', 'Lock settings', 'Members', 'Vault password', 'Rename vault'],
    ],
  ])('%s', (_name, unit, context, expected) => {
    expect(labels(unit, context)).toEqual(expected);
  });

  it('keeps "Share this vault" but disables it while there is one private vault', () => {
    const share = (count: number) =>
      vaultMenu(vault(), { ...everything, personalCount: count }).find(
        (entry) => entry.action === 'share',
      );
    expect(share(1)).toMatchObject({ disabled: true, title: onlyPrivateVault });
    expect(share(2)?.disabled).toBeUndefined();
  });

  it('marks deleting as dangerous', () => {
    expect(vaultMenu(vault(), everything).find((e) => e.action === 'delete')?.danger).toBe(true);
  });
});

const folder = (id: string, parentId: string | null = null, over: Partial<PageFolder> = {}) =>
  ({
    id,
    vaultId: 'v1',
    name: id,
    kind: 'list',
    key: new Uint8Array(32),
    keyVersion: 1,
    readOnly: false,
    parentId,
    ...over,
  }) as PageFolder;

describe('folder choices', () => {
  const tree = [
    folder('A'),
    folder('B', 'A'),
    folder('C', 'B'),
    folder('R', null, { access: 'read' }),
    folder('K', null, { readOnly: true }),
  ];

  it('offers the top and every writable folder with its key as a parent, by path', () => {
    expect(parentChoices(tree).map((choice) => choice.name)).toEqual([
      'Top level',
      'A',
      'A › B',
      'A › B › C',
    ]);
  });

  it('moves to the top or a move target, never inside itself', () => {
    expect(moveChoices(tree, 'B').map((choice) => choice.name)).toEqual([
      'Top level',
      'A',
      'K',
      'R',
    ]);
  });

  it.each([
    ['B', true],
    ['A', true],
  ])('offers "Move" for %s: %s', (id, expected) => {
    expect(
      canMove(
        tree,
        tree.find((one) => one.id === id)!,
      ),
    ).toBe(expected);
  });

  it('offers no move for a lone top folder', () => {
    expect(canMove([folder('A')], folder('A'))).toBe(false);
  });

  it.each([
    ['A', true],
    ['B', true],
    ['C', false],
  ])('%s has sublists: %s', (id, expected) => {
    expect(
      hasSublists(
        tree,
        tree.find((one) => one.id === id)!,
      ),
    ).toBe(expected);
  });
});

describe('texts', () => {
  it.each([
    [0, null],
    [1, 'Moved 1 item to Work.'],
    [2, 'Moved 2 items to Work.'],
  ])('moved %d', (count, text) => {
    expect(movedNotice(count, 'Work')).toBe(text);
  });

  it.each([
    ['a.pdf', 0, 1, undefined, 'Uploading a.pdf…'],
    ['a.pdf', 1, 3, undefined, 'Uploading a.pdf (2 of 3)…'],
    ['a.pdf', 1, 3, 0.426, 'Uploading a.pdf… 43%'],
    ['a.pdf', 0, 1, 1, 'Uploading a.pdf… 100%'],
  ])('upload of %s', (name, index, count, share, text) => {
    expect(uploadText(name, index, count, share)).toBe(text);
  });

  it.each([
    [
      { sharedBy: 'ann@example.com', access: 'write' as const },
      'Shared with you by ann@example.com.',
    ],
    [{ sharedBy: null, access: 'read' as const }, 'Shared with you by a former member, to read.'],
  ])('shared folder notice %#', (over, text) => {
    expect(sharedWithYou(folder('S', null, over))).toBe(text);
  });
});

describe('menuPlacement', () => {
  it.each([
    [
      { x: 10, y: 10 },
      { x: 10, y: 10 },
    ],
    [
      { x: 990, y: 790 },
      { x: 800, y: 740 },
    ],
  ])('%j goes to %j in a 1000×800 window', (at, expected) => {
    expect(menuPlacement(at, { width: 1000, height: 800 })).toEqual(expected);
  });
});

describe('markClosed', () => {
  it('drops the key of writable vaults whose unit is closed, and only theirs', () => {
    const vaults = [vault(), vault({ id: 'v2' }), vault({ id: 'v3', readOnly: true })];
    const marked = markClosed(vaults, new Set(['v2', 'v3']));
    expect(marked.map((one) => [one.id, one.key === null, !!one.closed])).toEqual([
      ['v1', false, false],
      ['v2', true, true],
      ['v3', false, false],
    ]);
    expect(marked[0]).toBe(vaults[0]);
  });
});
