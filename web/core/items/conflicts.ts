import { canonicalJson } from '../crypto/canonicalJson';
import type { ItemValue } from './itemValue';
import { normaliseItem } from './normalise';

const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** The copy kept when two devices changed the same item: "<title> (conflict 5 Mar)". */
export function conflictCopy(value: unknown, now: Date): ItemValue {
  const item = normaliseItem(value);
  const title = `${item.title || 'Untitled'} (conflict ${now.getUTCDate()} ${months[now.getUTCMonth()]})`;
  return { ...item, title };
}

/** Normalised values in canonical JSON: sorted members, no white space. */
export function canonicalItemJson(value: ItemValue): string {
  return canonicalJson(value);
}

export function sameItem(a: unknown, b: unknown): boolean {
  return canonicalItemJson(normaliseItem(a)) === canonicalItemJson(normaliseItem(b));
}
