import { describe, expect, it } from 'vitest';
import type { Attachment, ItemValue } from '../items';
import {
  itemFileIds,
  keepOf,
  splitVersions,
  trimVersions,
  withNewVersion,
  withoutVersion,
  withRestoredVersion,
} from './versionRules';

const now = new Date('2030-01-02T03:04:05.000Z');
const file = (fileId: string): Attachment => ({
  fileId,
  name: `${fileId}.pdf`,
  type: 'application/pdf',
  size: 1,
});
const version = (fileId: string) => ({ ...file(fileId), savedAt: '2029-01-01T00:00:00.000Z' });
const doc = (current: string, versions: string[] = []): ItemValue => ({
  type: 'document',
  title: 'Lease',
  fields: {},
  attachments: [file(current)],
  ...(versions.length ? { versions: versions.map(version) } : {}),
});
const ids = (value: ItemValue) => ({
  current: value.attachments[0]?.fileId,
  versions: (value.versions ?? []).map((entry) => entry.fileId),
});

describe('document versions', () => {
  it.each([
    [{}, 3],
    [{ keep: 1 }, 1],
    [{ keep: 10 }, 10],
    [{ keep: 0 }, 3],
    [{ keep: 11 }, 3],
    [{ keep: 2.5 }, 3],
    [{ keep: '4' }, 3],
  ])('a folder %j keeps %i files', (folder, keep) => expect(keepOf(folder)).toBe(keep));

  it('splits a list after keep − 1 entries, and keeps none for keep 1 or less', () => {
    const list = ['a', 'b', 'c'].map(version);
    expect(splitVersions(list, 3)).toEqual({ kept: list.slice(0, 2), evict: ['c'] });
    expect(splitVersions(list, 1)).toEqual({ kept: [], evict: ['a', 'b', 'c'] });
    expect(splitVersions(list, 0).evict).toEqual(['a', 'b', 'c']);
  });

  it('with keep 1 a new version evicts the old current file at once', () => {
    const { value, evict } = withNewVersion(doc('old'), file('new'), 1, now);
    expect(ids(value)).toEqual({ current: 'new', versions: [] });
    expect(value).not.toHaveProperty('versions');
    expect(evict).toEqual(['old']);
  });

  it('with keep 3 and two versions a new version evicts the oldest', () => {
    const { value, evict } = withNewVersion(doc('c', ['b', 'a']), file('d'), 3, now);
    expect(ids(value)).toEqual({ current: 'd', versions: ['c', 'b'] });
    expect(value.versions![0]).toEqual({ ...file('c'), savedAt: now.toISOString() });
    expect(evict).toEqual(['a']);
  });

  it('a restore swaps the current file for the version and evicts nothing', () => {
    const { value, evict } = withRestoredVersion(doc('c', ['b', 'a']), 'a', 3, now);
    expect(ids(value)).toEqual({ current: 'a', versions: ['c', 'b'] });
    expect(value.attachments[0]).toEqual(file('a'));
    expect(evict).toEqual([]);
  });

  it('restoring a file that is not a version changes nothing', () => {
    const before = doc('c', ['b']);
    expect(withRestoredVersion(before, 'c', 3, now)).toEqual({ value: before, evict: [] });
  });

  it('drops one version, and evicts only a file that was a version', () => {
    expect(withoutVersion(doc('c', ['b', 'a']), 'b')).toMatchObject({ evict: ['b'] });
    expect(ids(withoutVersion(doc('c', ['b', 'a']), 'b').value)).toEqual({
      current: 'c',
      versions: ['a'],
    });
    expect(withoutVersion(doc('c', ['b']), 'c').evict).toEqual([]);
  });

  it('trims to a lowered keep, and lists every file of an item', () => {
    expect(trimVersions(doc('d', ['c', 'b', 'a']), 2).evict).toEqual(['b', 'a']);
    expect(itemFileIds(doc('d', ['c', 'b']))).toEqual(['d', 'c', 'b']);
  });
});
