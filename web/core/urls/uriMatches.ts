import { isWebUrl, parseUrl } from './parseUrl';
import { registrableDomain } from './registrableDomain';

/** A stored address and how it is compared: one of `matchModes`; a missing or unknown mode compares as "domain". */
export interface MatchableUri {
  uri: string;
  match?: string;
}

function regexMatches(source: string, page: URL): boolean {
  try {
    return new RegExp(source).test(page.href);
  } catch {
    return false;
  }
}

/** Whether the entry matches an already parsed page address. */
export function entryMatchesPage(entry: MatchableUri, page: URL | undefined): boolean {
  const mode = entry.match ?? 'domain';
  if (mode === 'never' || !page) return false;
  if (!isWebUrl(page)) {
    if (mode === 'startsWith' || mode === 'regex') return false;
    const stored = parseUrl(entry.uri);
    return !!stored && !isWebUrl(stored) && stored.href === page.href;
  }
  if (mode === 'regex') return regexMatches(entry.uri, page);
  const stored = parseUrl(entry.uri);
  if (!stored || (stored.protocol === 'https:' && page.protocol === 'http:')) return false;
  switch (mode) {
    case 'exact':
      return stored.href === page.href;
    case 'startsWith':
      return page.href.startsWith(stored.href);
    case 'host':
      return isWebUrl(stored) && stored.host === page.host;
    default:
      return (
        isWebUrl(stored) && registrableDomain(stored.hostname) === registrableDomain(page.hostname)
      );
  }
}

export function uriMatches(entry: MatchableUri, pageUrl: string): boolean {
  return entryMatchesPage(entry, parseUrl(pageUrl));
}
