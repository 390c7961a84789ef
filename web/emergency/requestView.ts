import { ApiError } from '../core/api';
import { failureSentence } from '../ui/runner';

/** How often an open request page asks the service again. */
export const REFRESH_MS = 30_000;

export const NO_SUCH_REQUEST = 'There is no request with that code. Check it and try again.';

/** The request code of an /emergency/r/<code> path, upper-cased; null for any other path. */
export function requestCodeOf(path: string): string | null {
  const found = /^\/emergency\/r\/([A-Za-z0-9-]+)\/?$/.exec(path);
  return found ? found[1]!.toUpperCase() : null;
}

/** The sentence for a request that did not load: an unknown or malformed code reads alike. */
export function loadFailureSentence(failure: unknown): string {
  if (failure instanceof ApiError && (failure.status === 404 || failure.status === 400))
    return NO_SUCH_REQUEST;
  return failureSentence(failure);
}

/** How many more parts the page asks for, beside those this browser already holds. */
export const partsStillMissing = (need: number, stored: readonly string[]): number =>
  Math.max(0, need - stored.length);

/** The parts a claim or recovery uses: the stored ones, then every typed one that is not blank. */
export const partsInUse = (stored: readonly string[], typed: readonly string[]): string[] => [
  ...stored,
  ...typed.map((part) => part.trim()).filter((part) => part !== ''),
];

/** The line on the parts already entered in this browser; empty when there are none. */
export function storedPartsLine(count: number): string {
  if (count === 0) return '';
  return count === 1
    ? '1 key part was entered in this browser already.'
    : `${count} key parts were entered in this browser already.`;
}

/** The tab's own storage; null where the browser offers none. */
export function tabStore(): Storage | null {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}
