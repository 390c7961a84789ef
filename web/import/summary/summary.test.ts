import { describe, expect, it } from 'vitest';
import { EntryParts } from '../entryParts';
import type { ImportResult } from '../protocol';
import { makeImportItem, type ImportItemInput } from '../readerKit/makeImportItem';
import {
  duplicateKeys,
  folderLabel,
  folderPathNames,
  importSummary,
  importSummaryInSlices,
  plannedItems,
  plannedItemsInSlices,
  type ImportPlan,
} from './index';

const login = (uris: ImportItemInput['uris'], username = 'ann', extra: ImportItemInput = {}) =>
  makeImportItem({ title: 'x', username, uris, ...extra });

const resultOf = (...items: ReturnType<typeof makeImportItem>[]): ImportResult => ({
  format: 'csv:generic',
  items,
  skipped: [{ title: 'Old', reason: 'deleted' }],
  warnings: [{ title: 'Doc', reason: 'attachment_not_imported' }],
});

/** A plan with its items read out. */
const listed = (plan: ImportPlan) => ({ ...plan, items: [...plan.items] });

describe('duplicateKeys', () => {
  it.each([
    [
      'the registrable domain and the trimmed, lower-cased username',
      login(['https://a.mail.example.co.uk/x', 'mail.example.co.uk'], ' Ann '),
      ['example.co.uk\nann'],
    ],
    ['a missing scheme as https', login(['shop.example.com:8443/cart']), ['example.com\nann']],
    [
      'no key for "never" and pattern addresses',
      login([
        { uri: 'https://a.example', match: 'never' },
        { uri: '^https://b', match: 'regex' },
      ]),
      [],
    ],
    ['no key without addresses', login([]), []],
    ['an empty username', login(['https://a.example'], ''), ['a.example\n']],
    ['no key for notes', makeImportItem({ type: 'note', uris: ['https://a.example'] }), []],
  ])('gives %s', (_, entry, keys) => expect(duplicateKeys(entry.value)).toEqual(keys));

  it('takes a stored value of any shape', () => {
    expect(duplicateKeys(null)).toEqual([]);
    expect(duplicateKeys({ type: 'login', fields: { username: 'Bo', url: 'b.example' } })).toEqual([
      'b.example\nbo',
    ]);
  });
});

describe('importSummary', () => {
  it('counts, lists folders and finds duplicates against the vault and the file', () => {
    const result = resultOf(
      login(['https://www.example.com/login'], 'ANN', { path: ['Work', 'Mail'] }),
      login(['https://example.com/other'], 'ann', { path: ['Work'] }),
      login(['https://mail.other.org'], 'Bo'),
      login(['https://login.other.org/x'], 'bo '),
      makeImportItem({ type: 'note', title: 'n', path: ['Notes'] }),
      login(['https://taken.example'], 'cy'),
    );
    const existing = [
      { id: 'broken', value: login(['https://taken.example'], 'cy').value, error: 'unreadable' },
      { id: 'e1', value: login(['taken.example'], 'Cy').value },
      { id: 'e2', value: login(['taken.example'], 'cy').value },
    ];
    expect(importSummary(result, existing)).toEqual({
      total: 6,
      counts: { login: 5, note: 1 },
      folders: ['Notes', 'Work', 'Work/Mail'],
      duplicates: [
        { index: 1, imported: 0 },
        { index: 3, imported: 2 },
        { index: 5, existing: 'e1' },
      ],
      skipped: result.skipped,
      warnings: result.warnings,
    });
  });

  it('never makes an entry its own duplicate', () => {
    const entry = login(['https://a.example', 'https://b.a.example']);
    expect(importSummary(resultOf(entry), []).duplicates).toEqual([]);
  });
});

describe('folderLabel', () => {
  it.each([
    [['Work', ' Mail '], 'Work / Mail'],
    [[' ', ''], 'Imported'],
    [[], 'Imported'],
    [['a'.repeat(100), 'b'.repeat(30)], `${'a'.repeat(100)} / ${'b'.repeat(17)}`],
  ])('names %j', (path, label) => expect(folderLabel(path)).toBe(label));
});

describe('plannedItems', () => {
  const result = resultOf(
    login(['a.example'], 'x', { path: ['P'] }),
    login(['a.example'], 'x'),
    login(['a.example'], 'x'),
  );
  const preview = importSummary(result, []);

  it('leaves out duplicates unless asked to keep them', () => {
    expect(listed(plannedItems(result, preview))).toEqual({
      items: [{ folderName: 'P', value: result.items[0]!.value }],
      skippedDuplicates: 2,
    });
    const all = plannedItems(result, preview, { skipDuplicates: false });
    expect([...all.items].map((item) => item.folderName)).toEqual(['P', 'Imported', 'Imported']);
    expect(all.skippedDuplicates).toBe(0);
  });
});

describe('folderPathNames', () => {
  it('names each folder by its path through the given folders, sorted', () => {
    expect(
      folderPathNames([
        { id: 'm', name: 'Mail', parentId: 'w' },
        { id: 'w', name: 'Work', parentId: null },
        { id: 'o', name: 'Orphan', parentId: 'gone' },
        { id: 'a', name: 'Archive', parentId: 'm' },
        { id: 'c1', name: 'Loop', parentId: 'c2' },
        { id: 'c2', name: 'Back', parentId: 'c1' },
      ]),
    ).toEqual([
      { id: 'c1', path: 'Back › Loop' },
      { id: 'c2', path: 'Loop › Back' },
      { id: 'o', path: 'Orphan' },
      { id: 'w', path: 'Work' },
      { id: 'm', path: 'Work › Mail' },
      { id: 'a', path: 'Work › Mail › Archive' },
    ]);
  });
});

describe('in slices', () => {
  it('gives the whole summary and plan, handing the page back between slices', async () => {
    const items = Array.from({ length: 700 }, (_, n) =>
      login([`https://site${n % 90}.example`], `user${n % 7}`, {
        path: [`Group ${n % 5}`, n % 2 ? 'Sub' : ''],
        type: n % 11 ? 'login' : 'note',
      }),
    );
    const existing = Array.from({ length: 300 }, (_, n) => ({
      id: `e${n}`,
      value: login([`https://site${n}.example`], `user${n % 3}`).value,
      ...(n % 50 ? {} : { error: 'unreadable' }),
    }));
    const result = resultOf(...items);
    // In slices, over the entries as the page keeps a large file's: JSON texts of parts.
    const kept = new EntryParts();
    for (let start = 0; start < items.length; start += 64) {
      const part = items.slice(start, start + 64);
      kept.add(JSON.stringify(part), part.length);
    }
    const compact = { ...result, items: kept };
    const progress: number[] = [];
    let pauses = 0;
    const sliced = await importSummaryInSlices(compact, existing, {
      sliceMs: 0,
      onProgress: (done, of) => {
        expect(of).toBe(1_000);
        progress.push(done);
      },
      pause: async () => {
        pauses += 1;
      },
    });
    expect(sliced).toEqual(importSummary(result, existing));
    expect(sliced.duplicates.length).toBeGreaterThan(0);
    expect(pauses).toBeGreaterThan(10);
    expect(progress).toEqual([...progress].sort((a, b) => a - b));
    for (const skipDuplicates of [true, false]) {
      const plan = await plannedItemsInSlices(
        compact,
        sliced,
        { skipDuplicates },
        { sliceMs: 0, pause: async () => {} },
      );
      expect(listed(plan)).toEqual(listed(plannedItems(result, sliced, { skipDuplicates })));
    }
  });
});
