import { itemUris, normaliseItem, type ItemValue } from '../../core/items';
import { parseUrl, registrableDomain } from '../../core/urls';

/**
 * What makes two sign-ins the same for an import: the site's registrable domain and the
 * username, case aside. Addresses matched "never" or by pattern name no site. Only sign-ins have keys.
 */
export function duplicateKeys(value: unknown, { normalised = false } = {}): string[] {
  // Imported entries are built in their normal form; stored ones may be of any shape.
  const item = normalised ? (value as ItemValue) : normaliseItem(value);
  if (item.type !== 'login') return [];
  const username = String(item.fields.username ?? '')
    .trim()
    .toLowerCase();
  const keys = new Set<string>();
  for (const { uri, match } of 'uris' in item ? item.uris : itemUris(item)) {
    if (match === 'never' || match === 'regex') continue;
    const host = parseUrl(uri)?.hostname;
    if (host) keys.add(`${registrableDomain(host)}\n${username}`);
  }
  return [...keys];
}
