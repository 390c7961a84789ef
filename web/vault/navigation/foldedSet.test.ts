// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { collapsedAncestors, readFolded, writeFolded } from './foldedSet';

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('folded set', () => {
  it.each([
    ['["a","b"]', ['a', 'b']],
    ['["a",3]', ['a']],
    ['{"a":1}', []],
    ['{broken', []],
  ])('reads %s', (stored, ids) => {
    localStorage.setItem('tessalock.folded.default', stored);
    expect([...readFolded('default')]).toEqual(ids);
  });

  it('keeps each collapse key apart and ignores a failed write', () => {
    writeFolded('checklist', new Set(['x']));
    expect([...readFolded('checklist')]).toEqual(['x']);
    expect([...readFolded('default')]).toEqual([]);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    expect(() => writeFolded('checklist', new Set())).not.toThrow();
  });

  it('finds collapsed ancestors and stops on a cycle', () => {
    const folders = [
      { id: 'a', parentId: null },
      { id: 'b', parentId: 'a' },
      { id: 'c', parentId: 'b' },
      { id: 'x', parentId: 'y' },
      { id: 'y', parentId: 'x' },
    ];
    expect(collapsedAncestors(folders, 'c', new Set(['a', 'b', 'c']))).toEqual(['b', 'a']);
    expect(collapsedAncestors(folders, 'x', new Set(['x', 'y']))).toEqual(['y', 'x']);
    expect(collapsedAncestors(folders, 'gone', new Set(['a']))).toEqual([]);
  });
});
