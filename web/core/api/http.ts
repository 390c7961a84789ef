import {
  operations,
  pageFetch,
  transportCall,
  type FetchLike,
  type ServiceClient,
} from './request';

/** The cookie-session client's operations; only it accepts a JSON body on `del`. */
export interface CookieClient extends ServiceClient {
  del<T = unknown>(path: string, body?: unknown): Promise<T>;
}

/**
 * The cookie-session client of the App: the service keeps the sign-in in a
 * cookie, which the fetch's cookie store (the shell's HTTP client in the
 * desktop program) carries with every request.
 */
export function createHttp({
  base = '',
  fetch = pageFetch,
}: { base?: string; fetch?: FetchLike } = {}): CookieClient {
  const send = transportCall({ base, fetch, credentials: 'same-origin' });
  return operations((method, path, body) => send(method, path, body, {}));
}
