import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { normaliseItem } from '../../web/core/items';
import type { DecryptedItem } from '../../web/core/vault';
import { byTitle } from '../../web/core/vault/searchIndex';
import { itemSummary } from './itemFields';
import { firstInQuickOrder } from './quickOrder';

const collator = new Intl.Collator();
const noPaths = new Map<string, string>();

// Titles that tie, sort around "(untitled)", or are ignored by the collator.
const title = fc.oneof(
  fc.constantFrom('', '(untitled)', '(', '(u', 'untitled', ' ', '\u0001', 'a', 'A', 'á', 'Bank'),
  fc.string({ unit: fc.constantFrom('a', 'B', '(', ' ', 'é'), maxLength: 3 }),
);
// The vault's list in its own order, which of its items match and which cannot be read.
const listed = fc
  .uniqueArray(
    fc.tuple(fc.string({ minLength: 1, maxLength: 3 }), title, fc.boolean(), fc.boolean()),
    {
      selector: ([id]) => id,
      maxLength: 60,
    },
  )
  .map((entries) =>
    entries.map(([id, name, matches, unreadable]) => ({
      matches,
      item: {
        id,
        folderId: 'f',
        version: 1,
        value: normaliseItem({ title: name }),
        ...(unreadable ? { error: 'unreadable' as const } : {}),
      },
    })),
  );

describe('the quick window order', () => {
  it('keeps the same first entries as sorting every readable match by shown title', () => {
    fc.assert(
      fc.property(listed, fc.integer({ min: 1, max: 10 }), (entries, limit) => {
        const list: DecryptedItem[] = entries.map((entry) => entry.item);
        const matches = entries.filter((entry) => entry.matches).map((entry) => entry.item);
        const everyMatchSorted = matches
          .filter((item) => !item.error)
          .map((item) => itemSummary(item, noPaths))
          .sort((a, b) => collator.compare(a.title, b.title))
          .slice(0, limit);
        const first = firstInQuickOrder([...matches].sort(byTitle), limit, {
          shownTitle: (item) => itemSummary(item, noPaths).title,
          placeOf: (item) => list.indexOf(item),
        });
        expect(first.map((item) => itemSummary(item, noPaths))).toEqual(everyMatchSorted);
      }),
      { numRuns: 500 },
    );
  });
});
