import { createHttp, type CookieClient } from './http';
import type { FetchLike } from './request';

/** The object through which the App reaches the desktop program, published by the main window's entry script. */
export interface TessalockHost {
  /** The service origin. */
  origin: string;
  /** A standard fetch through the shell's HTTP client, which keeps the cookies. */
  fetch: FetchLike;
  /** Saves a download; the saved path, or nothing when it failed. */
  save(name: string, type: string, bytes: Uint8Array): Promise<string | undefined>;
}

declare global {
  var __tessalockHost: TessalockHost | undefined;
}

interface Scope {
  __tessalockHost?: TessalockHost;
  location?: { origin: string };
}

/** The App's cookie-session client: through the host bridge when there is one, else the page's own fetch and origin. */
export function appHttp(scope: Scope = globalThis): CookieClient {
  const host = scope.__tessalockHost;
  return host ? createHttp({ base: host.origin, fetch: host.fetch }) : createHttp({ base: scope.location?.origin ?? '' });
}
