import { itemUris, normaliseItem } from '../items';
import { parseUrl } from './parseUrl';
import { entryMatchesPage, type MatchableUri } from './uriMatches';

/** How close a match is: "host" for the page's own site, "near" for a parent or child host, "domain" for the rest. */
export type MatchTier = 'host' | 'near' | 'domain';

/** An item as the vault holds it: unreadable ones carry an error and are never matched. */
export interface MatchableItem {
  value?: unknown;
  error?: string;
}

export interface RankedMatch<T> {
  it: T;
  tier: MatchTier;
}

const modeRanks: Record<string, number> = { exact: 0, startsWith: 1, regex: 1, host: 2 };

function hostRank(entry: MatchableUri, page: URL): number {
  const stored = parseUrl(entry.uri)?.hostname ?? '';
  if (stored === page.hostname) return 2;
  return stored.endsWith(`.${page.hostname}`) || page.hostname.endsWith(`.${stored}`) ? 2.5 : 3;
}

function entryRank(entry: MatchableUri, page: URL): number {
  const mode = entry.match ?? 'domain';
  return mode === 'domain' ? hostRank(entry, page) : (modeRanks[mode] ?? 3);
}

function tierOf(rank: number): MatchTier {
  if (rank <= 2) return 'host';
  return rank === 2.5 ? 'near' : 'domain';
}

/** The items with an address that matches the page, best match first, then favourites, then by title. */
export function rankMatches<T extends MatchableItem>(
  items: readonly T[],
  pageUrl: string,
): RankedMatch<T>[] {
  const page = parseUrl(pageUrl);
  const ranked = items.flatMap((it) => {
    if (it.error) return [];
    const value = normaliseItem(it.value);
    const ranks = itemUris(value)
      .filter((entry) => entryMatchesPage(entry, page))
      .map((entry) => entryRank(entry, page!));
    if (ranks.length === 0) return [];
    return [
      {
        it,
        rank: Math.min(...ranks),
        favourite: 'favourite' in value && value.favourite,
        title: value.title,
      },
    ];
  });
  ranked.sort(
    (a, b) =>
      a.rank - b.rank ||
      Number(b.favourite) - Number(a.favourite) ||
      a.title.localeCompare(b.title),
  );
  return ranked.map(({ it, rank }) => ({ it, tier: tierOf(rank) }));
}

export function matchItems<T extends MatchableItem>(items: readonly T[], pageUrl: string): T[] {
  return rankMatches(items, pageUrl).map((match) => match.it);
}
