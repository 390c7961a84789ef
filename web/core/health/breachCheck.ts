import { discardBody } from '../api/discardBody';
import { sha1Hex } from './sha1Hex';

type Fetch = (input: string, init?: RequestInit) => Promise<Response>;

export interface BreachCheckOptions {
  fetch: Fetch;
  /** The range service's address, without a trailing slash. */
  base: string;
}

/** Password → how many breaches it appears in (0 when not found). */
export type BreachCheck = (password: string) => Promise<number>;

export class BreachServiceError extends Error {
  readonly code = 'hibp_unavailable';
  constructor(readonly status: number | string) {
    super(`HIBP ${status}`);
    this.name = 'BreachServiceError';
  }
}

/** How many range requests are out at once at most. */
export const rangeRequestsAtOnce = 8;

const line = /^([0-9A-F]{35}):(\d+)$/;

/** The answer's suffixes with a count above 0; padding and anything malformed are left out. */
export function parseRange(text: string): Map<string, number> {
  const found = new Map<string, number>();
  for (const raw of text.split('\n')) {
    const match = line.exec(raw.trim().toUpperCase());
    if (!match) continue;
    const count = Number(match[2]);
    if (Number.isSafeInteger(count) && count > 0) found.set(match[1]!, count);
  }
  return found;
}

/**
 * Asks the range service about the first five characters of each password's
 * SHA-1 only, never with credentials or a referrer, a few requests at a time.
 * Answers are kept per prefix for the life of the check; a failed one is
 * forgotten, so that the next password with that prefix asks again.
 */
export function createBreachCheck({ fetch, base }: BreachCheckOptions): BreachCheck {
  const ranges = new Map<string, Promise<Map<string, number>>>();
  let running = 0;
  const waiting: (() => void)[] = [];

  const request = async (prefix: string) => {
    while (running >= rangeRequestsAtOnce) await new Promise<void>((go) => waiting.push(go));
    running += 1;
    try {
      return await send(prefix);
    } finally {
      running -= 1;
      waiting.shift()?.();
    }
  };

  const send = async (prefix: string) => {
    let response: Response;
    try {
      response = await fetch(`${base}/range/${prefix}`, {
        method: 'GET',
        headers: { 'Add-Padding': 'true' },
        credentials: 'omit',
        referrerPolicy: 'no-referrer',
        cache: 'no-store',
      });
    } catch {
      throw new BreachServiceError('unreachable');
    }
    if (!response.ok) {
      discardBody(response);
      throw new BreachServiceError(response.status);
    }
    return parseRange(await response.text());
  };

  const range = (prefix: string) => {
    let known = ranges.get(prefix);
    if (!known) {
      known = request(prefix);
      ranges.set(prefix, known);
      known.catch(() => {
        if (ranges.get(prefix) === known) ranges.delete(prefix);
      });
    }
    return known;
  };

  return async (password) => {
    const hash = await sha1Hex(password);
    const found = await range(hash.slice(0, 5));
    return found.get(hash.slice(5)) ?? 0;
  };
}
