// The quick window's order: by the title it shows, then by the item's place in
// the vault's list; and its first few entries, found without sorting every match.
import type { DecryptedItem } from '../../web/core/vault';

// One collator for every comparison: the page's locale order, much cheaper than localeCompare per pair.
const collator = new Intl.Collator();

/** Compares two shown titles. */
export const compareShownTitles = (a: string, b: string): number => collator.compare(a, b);

export interface QuickOrder {
  /** The title the window shows for the item ("(untitled)" for none). */
  shownTitle: (item: DecryptedItem) => string;
  /** The item's place in the vault's list, which breaks ties. */
  placeOf: (item: DecryptedItem) => number;
}

const quickCompare =
  ({ shownTitle, placeOf }: QuickOrder) =>
  (a: DecryptedItem, b: DecryptedItem): number =>
    collator.compare(shownTitle(a), shownTitle(b)) || placeOf(a) - placeOf(b);

/**
 * The first `limit` readable items in the quick window's order, the same as
 * sorting them all, from `inTitleOrder` (sorted by `value.title`). Only an untitled item
 * is shown by another title, and all of them come first in title order, so the
 * walk ends once an item's own title comes after the last one kept.
 */
export function firstInQuickOrder(
  inTitleOrder: Iterable<DecryptedItem>,
  limit: number,
  order: QuickOrder,
): DecryptedItem[] {
  const before = quickCompare(order);
  const kept: DecryptedItem[] = [];
  for (const item of inTitleOrder) {
    if (item.error) continue;
    const last = kept[limit - 1];
    if (last) {
      // Every later item has a title at least this one's, and none of them is
      // untitled (an empty title comes before all others), so none comes before `last`.
      if (collator.compare(item.value.title, order.shownTitle(last)) > 0) break;
      if (before(item, last) >= 0) continue;
    }
    let at = kept.length;
    while (at > 0 && before(item, kept[at - 1]!) < 0) at--;
    kept.splice(at, 0, item);
    if (kept.length > limit) kept.pop();
  }
  return kept;
}
