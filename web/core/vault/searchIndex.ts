import { urisOf } from '../items';
import type { DecryptedItem } from './view';

/** The orders a search answers in: the view's own, or by title. */
export type SearchOrder = 'view' | 'title';

// What an item is searched by, made once per item.
const searchTexts = new WeakMap<DecryptedItem, string>();

/** The item's title, username and addresses in lower case, made once per item. */
export function searchTextOf(item: DecryptedItem): string {
  let text = searchTexts.get(item);
  if (text === undefined) {
    const parts = [
      item.value.title,
      item.value.fields.username ?? '',
      ...urisOf(item.value).map((entry) => entry.uri),
    ];
    text = parts.join('\u0000').toLowerCase();
    searchTexts.set(item, text);
  }
  return text;
}

/** The text a search looks for: trimmed, in lower case; "" finds everything. */
export const searchWanted = (text: string): string => text.trim().toLowerCase();

const collator = new Intl.Collator();

/** Title order: the locale's order of titles, then ids. */
export const byTitle = (a: DecryptedItem, b: DecryptedItem): number =>
  collator.compare(a.value.title, b.value.title) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

/** Where `item` goes in `sorted` by title order (after any equal one). */
function placeOf(sorted: readonly DecryptedItem[], item: DecryptedItem): number {
  let low = 0;
  let high = sorted.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (byTitle(sorted[middle]!, item) <= 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

/**
 * `items` in title order. Given the order made for an earlier set, the items
 * it still holds keep their places and only the new ones are placed, so that a
 * view rebuilt after a few changes does not sort everything again.
 */
export function titleOrder(
  items: readonly DecryptedItem[],
  earlier: readonly DecryptedItem[] = [],
): DecryptedItem[] {
  const current = new Set(items);
  const kept = earlier.filter((item) => current.has(item));
  const known = new Set(kept);
  const added = items.filter((item) => !known.has(item));
  // Placing one item costs about log n comparisons; sorting them all, n log n.
  if (added.length * 8 > items.length) return [...items].sort(byTitle);
  added.sort(byTitle);
  const places = added.map((item) => placeOf(kept, item));
  const sorted: DecryptedItem[] = [];
  let from = 0;
  added.forEach((item, index) => {
    const place = places[index]!;
    for (; from < place; from++) sorted.push(kept[from]!);
    sorted.push(item);
  });
  for (; from < kept.length; from++) sorted.push(kept[from]!);
  return sorted;
}

export interface SearchIndex {
  /** The items in the view's order. */
  items: DecryptedItem[];
  /** The same items in title order. */
  byTitle: readonly DecryptedItem[];
  /** The items whose title, username or any address contains the text (see `searchWanted`), in `order`. */
  search(text: string, order?: SearchOrder): DecryptedItem[];
}

const sameItems = (a: readonly DecryptedItem[], b: readonly DecryptedItem[]): boolean =>
  a.length === b.length && a.every((item, at) => item === b[at]);

/** How many recent results each order keeps to narrow from. */
const RECENT = 4;

/**
 * The items of one view, made searchable with it: each item's search text and
 * the title order are made up front, so that a keystroke only filters. A text
 * that contains one searched recently (the previous one when a letter is added,
 * an earlier one when a letter is taken back) looks only through that result.
 */
export function createSearchIndex(items: DecryptedItem[], earlier?: SearchIndex): SearchIndex {
  const orders: Record<SearchOrder, readonly DecryptedItem[]> = {
    view: items,
    title:
      earlier && sameItems(items, earlier.items)
        ? earlier.byTitle
        : titleOrder(items, earlier?.byTitle),
  };
  for (const item of items) searchTextOf(item);
  const recent: Record<SearchOrder, Map<string, readonly DecryptedItem[]>> = {
    view: new Map(),
    title: new Map(),
  };

  return {
    items,
    byTitle: orders.title,
    search(text, order = 'view') {
      const wanted = searchWanted(text);
      if (wanted === '') return [...orders[order]];
      const kept = recent[order];
      let from = orders[order];
      for (const [earlierText, found] of kept)
        if (found.length < from.length && wanted.includes(earlierText)) from = found;
      const found =
        from === kept.get(wanted)
          ? from
          : from.filter((item) => searchTextOf(item).includes(wanted));
      kept.delete(wanted);
      kept.set(wanted, found);
      if (kept.size > RECENT) kept.delete(kept.keys().next().value!);
      return [...found];
    },
  };
}
