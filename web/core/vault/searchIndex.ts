import { urisOf, type ItemValue } from '../items';
import type { DecryptedItem } from './view';

/** The orders a search answers in: the view's own, or by title. */
export type SearchOrder = 'view' | 'title';

// What an item is searched by, made once per value: copies of an item that
// share its value (the rows of a screen) share its text.
const searchTexts = new WeakMap<ItemValue, string>();

/** The item's title, username and addresses in lower case, made once per value. */
export function searchTextOf({ value }: DecryptedItem): string {
  let text = searchTexts.get(value);
  if (text === undefined) {
    const parts = [
      value.title,
      value.fields.username ?? '',
      ...urisOf(value).map((entry) => entry.uri),
    ];
    text = parts.join('\u0000').toLowerCase();
    searchTexts.set(value, text);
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
  /** The same matches found one at a time, for a caller that may stop after the first few. */
  matching(text: string, order?: SearchOrder): Iterable<DecryptedItem>;
}

const sameItems = (a: readonly DecryptedItem[], b: readonly DecryptedItem[]): boolean =>
  a.length === b.length && a.every((item, at) => item === b[at]);

/** How many recent results each order keeps to narrow from. */
const RECENT = 4;

/** One order of the items with their search texts beside them, and its recent results. */
interface Searchable {
  items: readonly DecryptedItem[];
  /** Each item's search text at the item's place, made on the order's first search. */
  texts?: readonly string[];
  /** Recent texts and the places of their matches, oldest first. */
  recent: Map<string, Int32Array>;
}

/** The places in `texts` that contain `wanted`: among `from`, or among all. */
export function placesOf(texts: readonly string[], wanted: string, from?: Int32Array): Int32Array {
  const found = new Int32Array(from ? from.length : texts.length);
  let count = 0;
  if (from) {
    for (const place of from) if (texts[place]!.includes(wanted)) found[count++] = place;
  } else {
    for (let place = 0; place < texts.length; place++)
      if (texts[place]!.includes(wanted)) found[count++] = place;
  }
  return found.subarray(0, count);
}

/** The entries at `places`, in a new array. */
export function entriesAt<T>(entries: readonly T[], places: Int32Array): T[] {
  const found = new Array<T>(places.length);
  for (let at = 0; at < places.length; at++) found[at] = entries[places[at]!]!;
  return found;
}

/**
 * The items of one view, made searchable with it: the title order is made up
 * front and each order's search texts once, so that a keystroke only runs
 * through an array of texts. A text that contains one searched recently (the
 * previous one when a letter is added, an earlier one when a letter is taken
 * back) looks only through that result, which is kept as places, not items.
 */
export function createSearchIndex(items: DecryptedItem[], earlier?: SearchIndex): SearchIndex {
  const byTitleOrder =
    earlier && sameItems(items, earlier.items)
      ? earlier.byTitle
      : titleOrder(items, earlier?.byTitle);
  const orders: Record<SearchOrder, Searchable> = {
    view: { items, texts: items.map(searchTextOf), recent: new Map() },
    title: { items: byTitleOrder, recent: new Map() },
  };

  /** The order's texts, and the places of the recent result that holds every match of `wanted`. */
  const startOf = (searchable: Searchable, wanted: string) => {
    const texts = (searchable.texts ??= searchable.items.map(searchTextOf));
    let from = searchable.recent.get(wanted);
    if (!from)
      for (const [earlierText, places] of searchable.recent)
        if ((!from || places.length < from.length) && wanted.includes(earlierText)) from = places;
    return { texts, from };
  };

  return {
    items,
    byTitle: byTitleOrder,
    search(text, order = 'view') {
      const searchable = orders[order];
      const wanted = searchWanted(text);
      if (wanted === '') return searchable.items.slice();
      const { texts, from } = startOf(searchable, wanted);
      const { recent } = searchable;
      const found = from && recent.get(wanted) === from ? from : placesOf(texts, wanted, from);
      recent.delete(wanted);
      recent.set(wanted, found);
      if (recent.size > RECENT) recent.delete(recent.keys().next().value!);
      return entriesAt(searchable.items, found);
    },
    *matching(text, order = 'view') {
      const searchable = orders[order];
      const wanted = searchWanted(text);
      if (wanted === '') {
        yield* searchable.items;
        return;
      }
      const { texts, from } = startOf(searchable, wanted);
      if (from) {
        for (const place of from)
          if (texts[place]!.includes(wanted)) yield searchable.items[place]!;
      } else {
        for (let place = 0; place < texts.length; place++)
          if (texts[place]!.includes(wanted)) yield searchable.items[place]!;
      }
    },
  };
}
