import type { IncomingMessage } from 'node:http';

/** Methods that only read; every other one may change something. */
const READING_METHODS = new Set(['GET', 'HEAD', 'OPTIONS']);

/** What a browser says about where a request came from, when it says it. */
const SAME_ORIGIN_SITES = new Set(['same-origin', 'none']);

const hostOf = (origin: string): string | undefined => {
  try {
    return new URL(origin).host;
  } catch {
    return undefined;
  }
};

/**
 * Tells whether a request may change something with the cookies it carries.
 * Browsers send an Origin with every request that is not a GET; one that
 * carries cookies must come from the service's own origin (the host it was
 * asked for) or one of `served`, the origins the App's pages are served from.
 * The desktop program's requests leave from its native HTTP client, which
 * sends neither Origin nor Sec-Fetch-Site; a request with neither passes, as
 * one from any program that is not a browser.
 */
export function createOriginCheck(served: readonly string[]) {
  const allowed = new Set(served);
  return (request: IncomingMessage): boolean => {
    if (READING_METHODS.has(request.method ?? '')) return true;
    if (request.headers.cookie === undefined) return true;
    const origin = request.headers.origin;
    if (origin === undefined) {
      const site = request.headers['sec-fetch-site'];
      return site === undefined || SAME_ORIGIN_SITES.has(site);
    }
    if (allowed.has(origin)) return true;
    const host = hostOf(origin);
    return host !== undefined && host === request.headers.host;
  };
}
