// The page-frame state kept in the session store: maps pruned of old entries
// whenever they are read, nonces, and how a frame stands to its top page.
import { parseUrl, registrableDomain } from '../../../web/core/urls';
import { isRecord } from '../state';
import type { KeyValueStore } from '../types';

export const frameKeys = {
  menus: 'menus',
  saves: 'saves',
  passkeys: 'passkeys',
  declined: 'declined',
} as const;

export const lifetimes = {
  menus: 10 * 60_000,
  saves: 5 * 60_000,
  passkeys: 5 * 60_000,
} as const;

/** How many declined offers are remembered. */
export const declinedKept = 50;

/** Where a message comes from: a web page's frame, or one of the core's own panels. */
export interface Frame {
  page: boolean;
  tabId: number;
  frameId: number;
  url: string;
  topUrl: string;
}

export interface MenuEntry {
  tabId: number;
  frameId: number;
  url: string;
  topUrl: string;
  at: number;
  query: string;
  signup: boolean;
  canGenerate: boolean;
}

export interface SaveEntry {
  kind: 'locked' | 'save' | 'update';
  id: string | null;
  username: string;
  password: string;
  url: string;
  nonce: string;
  at: number;
}

export interface PasskeyRequestEntry {
  tabId: number;
  frameId: number;
  origin: string;
  rpId: string;
  kind: 'create' | 'get';
  request: Record<string, unknown>;
  at: number;
}

/** 16 random bytes as 32 lower-case hexadecimal characters. */
export function randomNonce(): string {
  const bytes = globalThis.crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/** The entries of one map younger than its lifetime; older ones are dropped from the store. */
export async function freshEntries<T extends { at: number }>(
  session: KeyValueStore,
  key: keyof typeof lifetimes,
  now: number,
): Promise<Record<string, T>> {
  const found = (await session.get([key]))[key];
  const entries: Record<string, unknown> = isRecord(found) ? found : {};
  const fresh: Record<string, T> = {};
  for (const [id, entry] of Object.entries(entries))
    if (isRecord(entry) && typeof entry.at === 'number' && now - entry.at < lifetimes[key])
      fresh[id] = entry as unknown as T;
  if (Object.keys(fresh).length !== Object.keys(entries).length)
    await session.set({ [key]: fresh });
  return fresh;
}

/** "top" for the same origin, "same-site" for the same scheme and registrable domain, else "cross-site". */
export function frameRelation(url: string, topUrl: string): 'top' | 'same-site' | 'cross-site' {
  let frame: URL | undefined;
  let top: URL | undefined;
  try {
    frame = new URL(url);
    top = new URL(topUrl);
  } catch {
    return 'cross-site';
  }
  if (frame.origin !== 'null' && frame.origin === top.origin) return 'top';
  if (
    frame.protocol === top.protocol &&
    frame.hostname !== '' &&
    registrableDomain(frame.hostname) === registrableDomain(top.hostname)
  )
    return 'same-site';
  return 'cross-site';
}

export const hostOf = (url: string): string => {
  try {
    return parseUrl(url)?.hostname ?? '';
  } catch {
    return '';
  }
};

export const originOf = (url: string): string => {
  try {
    return new URL(url).origin;
  } catch {
    return '';
  }
};
