import { itemUris, normaliseItem } from '../../core/items';
import { parseUrl, registrableDomain } from '../../core/urls';

/**
 * What makes two sign-ins the same for an import: the site's registrable domain and the
 * username, case aside. Addresses matched "never" or by pattern name no site. Only sign-ins have keys.
 */
export function duplicateKeys(value: unknown): string[] {
  const item = normaliseItem(value);
  if (item.type !== 'login') return [];
  const username = String(item.fields.username ?? '')
    .trim()
    .toLowerCase();
  const keys = new Set<string>();
  for (const { uri, match } of itemUris(item)) {
    if (match === 'never' || match === 'regex') continue;
    const host = parseUrl(uri)?.hostname;
    if (host) keys.add(`${registrableDomain(host)}\n${username}`);
  }
  return [...keys];
}
