import { describe, expect, it } from 'vitest';
import {
  byFolderName,
  folderPath,
  folderPathName,
  folderSubtree,
  folderTree,
  moveTargets,
  subtreeDepth,
  type FolderLike,
  type FolderNode,
} from './folderTree';

const folder = (id: string, parentId?: string, name = id, vaultId = 'v1'): FolderLike => ({
  id,
  vaultId,
  parentId,
  name,
});

/** A chain a › b › c › d › e (levels 1 to 5), a sibling x under a, and y in another vault. */
const chain = [
  folder('a'),
  folder('b', 'a'),
  folder('c', 'b'),
  folder('d', 'c'),
  folder('e', 'd'),
  folder('x', 'a'),
  folder('y', undefined, 'y', 'v2'),
];

const shape = (nodes: FolderNode[]): unknown[] =>
  nodes.map((node) =>
    node.children.length
      ? [node.folder.id, node.depth, shape(node.children)]
      : [node.folder.id, node.depth],
  );

describe('folder order', () => {
  it('sorts names naturally with letter case secondary, then by id', () => {
    const folders = [
      folder('1', undefined, 'List 10'),
      folder('2', undefined, 'List 2'),
      folder('3', undefined, 'list 1'),
      folder('0', undefined, 'List 2'),
    ];
    expect([...folders].sort(byFolderName).map((f) => `${f.name}#${f.id}`)).toEqual([
      'list 1#3',
      'List 2#0',
      'List 2#2',
      'List 10#1',
    ]);
  });
});

describe('folderTree', () => {
  it('nests children under their parents with depths', () => {
    expect(shape(folderTree(chain))).toEqual([
      [
        'a',
        1,
        [
          ['b', 2, [['c', 3, [['d', 4, [['e', 5]]]]]]],
          ['x', 2],
        ],
      ],
      ['y', 1],
    ]);
  });

  it.each([
    ['a missing parent', [folder('a', 'gone'), folder('b', 'a')], [['a', 1, [['b', 2]]]]],
    ['itself as parent', [folder('a', 'a')], [['a', 1]]],
    [
      'a cycle of two',
      [folder('p', 'q'), folder('q', 'p'), folder('t')],
      [
        ['t', 1],
        ['p', 1, [['q', 2]]],
      ],
    ],
    [
      'a cycle below a top folder',
      [folder('t'), folder('u', 't'), folder('w', 'z'), folder('z', 'w')],
      [
        ['t', 1, [['u', 2]]],
        ['w', 1, [['z', 2]]],
      ],
    ],
  ])('places every folder once with %s', (_case, folders, expected) => {
    expect(shape(folderTree(folders))).toEqual(expected);
  });
});

describe('paths and subtrees', () => {
  it.each([
    ['e', ['a', 'b', 'c', 'd', 'e'], 'a › b › c › d › e'],
    ['a', ['a'], 'a'],
    ['nope', [], ''],
  ])('gives the path of %s', (id, ids, name) => {
    expect(folderPath(chain, id).map((f) => f.id)).toEqual(ids);
    expect(folderPathName(chain, id)).toBe(name);
  });

  it('stops a path at a cycle', () => {
    expect(folderPath([folder('p', 'q'), folder('q', 'p')], 'p').map((f) => f.id)).toEqual([
      'q',
      'p',
    ]);
  });

  it('lists subtrees depth-first with the folder first', () => {
    expect(folderSubtree(chain, 'a')).toEqual(['a', 'b', 'c', 'd', 'e', 'x']);
    expect(folderSubtree(chain, 'nope')).toEqual(['nope']);
    expect(folderSubtree([folder('p', 'q'), folder('q', 'p')], 'p')).toEqual(['p', 'q']);
  });

  it.each([
    ['e', chain, 1],
    ['c', chain, 3],
    ['a', chain, 5],
    ['p', [folder('p', 'q'), folder('q', 'p')], 2],
  ])('measures the subtree of %s', (id, folders, depth) => {
    expect(subtreeDepth(folders, id)).toBe(depth);
  });
});

describe('moveTargets', () => {
  const ids = (folders: FolderLike[], id: string) => moveTargets(folders, id).map((f) => f.id);

  it('offers a childless folder every folder up to level 4', () => {
    expect(ids(chain, 'x')).toEqual(['a', 'b', 'c', 'd']);
  });

  it('keeps a three-level subtree above level 3', () => {
    const folders = [...chain, folder('m'), folder('n', 'm'), folder('o', 'n')];
    expect(ids(folders, 'm')).toEqual(['a', 'b', 'x']);
  });

  it('never offers the folder, its subtree or other vaults, and nothing for an unknown folder', () => {
    expect(ids(chain, 'b')).toEqual(['a']);
    expect(ids(chain, 'y')).toEqual([]);
    expect(ids(chain, 'nope')).toEqual([]);
  });
});
