import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { normaliseItem } from '../items';
import { filterItems } from './itemList';
import { createSearchIndex, titleOrder } from './searchIndex';
import type { DecryptedItem } from './view';

const runs = { numRuns: 300 };
const collator = new Intl.Collator();
const inTitleOrder = (items: readonly DecryptedItem[]) =>
  [...items].sort(
    (a, b) =>
      collator.compare(a.value.title, b.value.title) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
  );

// Few letters, so that texts share parts and queries find something.
const word = fc.string({ unit: fc.constantFrom('a', 'b', 'B', 'é', 'E', ' ', '.'), maxLength: 5 });
const itemValue = fc.record({
  title: fc.oneof(word, fc.constantFrom('', 'Bank', 'bank', 'Bänk', '(untitled)')),
  username: word,
  uri: fc.option(word),
});
const itemSet = (minLength: number, maxLength: number) =>
  fc
    .uniqueArray(fc.tuple(fc.string({ minLength: 1, maxLength: 3 }), itemValue), {
      selector: ([id]) => id,
      minLength,
      maxLength,
    })
    .map((entries) =>
      entries.map(([id, { title, username, uri }]): DecryptedItem => ({
        id,
        folderId: 'f',
        version: 1,
        value: normaliseItem({
          v: 2,
          type: 'login',
          title,
          fields: { username },
          uris: uri === null ? [] : [{ uri }],
        }),
      })),
    );
// What a user types: a letter more, a letter less, or a new text pasted over.
const typing = fc.array(
  fc.oneof(
    word.map((text) => (before: string) => before + text),
    fc.constant((before: string) => before.slice(0, -1)),
    word.map((text) => () => text),
  ),
  { maxLength: 12 },
);

describe('search index', () => {
  it('answers each keystroke, narrowed or not, whole or one match at a time, as a full search would, in either order', () => {
    fc.assert(
      fc.property(
        itemSet(0, 40),
        typing,
        fc.constantFrom('view', 'title') as fc.Arbitrary<'view' | 'title'>,
        (items, steps, order) => {
          // Made again over the same items, as a rebuild without changes does.
          const index = createSearchIndex([...items], createSearchIndex(items));
          let text = '';
          for (const step of steps) {
            text = step(text);
            const full = filterItems(items, text);
            const wanted = order === 'view' ? full : inTitleOrder(full);
            expect([...index.matching(text, order)]).toEqual(wanted);
            expect(index.search(text, order)).toEqual(wanted);
          }
        },
      ),
      runs,
    );
  });

  it('keeps a title order made from an earlier one the same as sorting anew', () => {
    fc.assert(
      fc.property(
        itemSet(20, 60),
        itemSet(0, 40),
        fc.array(fc.boolean(), { maxLength: 20 }),
        fc.nat(4),
        (earlier, fresh, keeps, added) => {
          // The new set keeps some of the earlier items as they were and adds a few or many others.
          const ids = new Set<string>();
          const kept = earlier.filter((_, at) => keeps[at] ?? true);
          const items = [...kept, ...fresh.slice(0, added === 4 ? undefined : added)].filter(
            (item) => !ids.has(item.id) && ids.add(item.id),
          );
          expect(titleOrder(items, titleOrder(earlier))).toEqual(inTitleOrder(items));
        },
      ),
      runs,
    );
  });

  it('gives a caller its own array, which the next search does not see changed', () => {
    const [bank, mail] = ['Bank', 'Mail'].map((title, at) => ({
      id: `i${at}`,
      folderId: 'f',
      version: 1,
      value: normaliseItem({ title }),
    }));
    const index = createSearchIndex([bank!, mail!]);
    index.search('a').pop();
    expect(index.search('a').map((item) => item.value.title)).toEqual(['Bank', 'Mail']);
    index.search('').pop();
    expect(index.items).toHaveLength(2);
  });
});
