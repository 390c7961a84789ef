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

/**
 * The count on the answer's line for `suffix` (35 upper-case hex characters),
 * or 0 when it has none above 0: padding and anything malformed count as 0.
 * Searches the text as it came rather than splitting it into lines, since a
 * real answer holds hundreds of them and only one is wanted.
 */
export function rangeCount(text: string, suffix: string): number {
  if (!/^[0-9A-F]{35}$/.test(suffix)) return 0;
  const match = new RegExp(`^[ \\t]*${suffix}:(\\d+)\\s*$`, 'im').exec(text);
  const count = match ? Number(match[1]) : 0;
  return Number.isSafeInteger(count) && count > 0 ? count : 0;
}

/** How many answers are kept once in, for passwords that share a prefix. */
const keptAnswers = 64;

/**
 * Asks the range service about the first five characters of each password's
 * SHA-1 only, never with credentials or a referrer, a few requests at a time.
 * A prefix asked while its answer is on its way waits for that answer; the
 * latest answers are kept, not all of them, as each holds hundreds of lines. A
 * failed one is forgotten, so that the next password with that prefix asks again.
 */
export function createBreachCheck({ fetch, base }: BreachCheckOptions): BreachCheck {
  const ranges = new Map<string, Promise<string>>();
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
    return response.text();
  };

  const range = (prefix: string) => {
    let known = ranges.get(prefix);
    if (known) {
      // The latest asked stays longest.
      ranges.delete(prefix);
      ranges.set(prefix, known);
      return known;
    }
    known = request(prefix);
    ranges.set(prefix, known);
    known.then(
      () => {
        for (const oldest of ranges.keys()) {
          if (ranges.size <= keptAnswers) break;
          ranges.delete(oldest);
        }
      },
      () => {
        if (ranges.get(prefix) === known) ranges.delete(prefix);
      },
    );
    return known;
  };

  return async (password) => {
    const hash = await sha1Hex(password);
    return rangeCount(await range(hash.slice(0, 5)), hash.slice(5));
  };
}
