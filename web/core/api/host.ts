import type { HostClipboard } from '../clipboard';
import { createHttp, type CookieClient } from './http';
import type { FetchLike } from './request';

/** The object through which the App reaches the desktop program, published by the main window's entry script. */
export interface TessalockHost {
  /** The service origin. */
  origin: string;
  /** A standard fetch through the shell's HTTP client, which keeps the cookies. */
  fetch: FetchLike;
  /** A fetch answered in one call to the shell, for short answers; it cannot be aborted. */
  fetchWhole?: FetchLike;
  /** Saves a download; the saved path, or nothing when it failed. */
  save(name: string, type: string, bytes: Uint8Array): Promise<string | undefined>;
  /** The program's clipboard: a concealed write that it clears itself. */
  clipboard?: HostClipboard;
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
  return host
    ? createHttp({ base: host.origin, fetch: host.fetch })
    : createHttp({ base: scope.location?.origin ?? '' });
}

function bridge(scope: Scope): Partial<TessalockHost> {
  return scope.__tessalockHost ?? {};
}

/** The service origin as users should see it: the bridge's, else the page's own. */
export function hostOrigin(scope: Scope = globalThis): string {
  return bridge(scope).origin ?? scope.location?.origin ?? '';
}

/** Fetch through the bridge when there is one, else the page's own fetch. */
export function hostFetch(...args: Parameters<FetchLike>): ReturnType<FetchLike> {
  const host = globalThis.__tessalockHost;
  return host ? host.fetch(...args) : fetch(...args);
}

/** For many short answers: in one call through the bridge when it can, else as `hostFetch`. */
export function hostFetchWhole(...args: Parameters<FetchLike>): ReturnType<FetchLike> {
  const host = globalThis.__tessalockHost;
  if (!host) return fetch(...args);
  return host.fetchWhole ? host.fetchWhole(...args) : host.fetch(...args);
}

/** The base of service paths: the bridge's origin, else "" for the page's own origin. */
export function apiBase(scope: Scope = globalThis): string {
  return bridge(scope).origin ?? '';
}

/** The bridge's save, or nothing when pages run without the desktop program. */
export function hostSave(scope: Scope = globalThis): TessalockHost['save'] | undefined {
  const host = scope.__tessalockHost;
  return host && ((name, type, bytes) => host.save(name, type, bytes));
}

/** The bridge's clipboard, or nothing when pages run without the desktop program. */
export function hostClipboard(scope: Scope = globalThis): HostClipboard | undefined {
  return bridge(scope).clipboard;
}
