import { ApiError, type ServiceClient } from '../api';
import { CryptoError, type Bytes } from '../crypto';
import { pollRecoveryAnswer, type StartedRecoveryLink } from './member';

const waitMs = 5_000;
const longestMs = 60_000;

/**
 * The wait before the next poll, or null when polling must stop: 5 s while
 * nothing failed; 60 s after a 429; after other failures 5 s doubled per
 * failure in a row, at most 60 s. A cryptographic failure or a 404 stops it.
 */
export function recoveryPollDelay(failures: number, error?: unknown): number | null {
  if (error === undefined) return waitMs;
  if (error instanceof CryptoError) return null;
  if (error instanceof ApiError && error.status === 404) return null;
  if (error instanceof ApiError && error.status === 429) return longestMs;
  return Math.min(waitMs * 2 ** Math.max(1, failures), longestMs);
}

export interface RecoveryPollEvents {
  /** The master key arrived; polling has ended. */
  onKey(vmk: Bytes): void;
  /** A poll found nothing yet: any problem shown can go. */
  onWaiting(): void;
  /** A poll failed; `stopped` tells whether polling ended with it. */
  onFailure(error: unknown, stopped: boolean): void;
}

/**
 * Polls for the administrator's answer, the first poll at once and one poll at
 * a time. The returned function stops it; a poll that ends afterwards changes
 * nothing.
 */
export function pollForRecoveryKey(
  http: ServiceClient,
  token: string,
  link: Pick<StartedRecoveryLink, 'keyPair'>,
  events: RecoveryPollEvents,
): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let failures = 0;

  const poll = async (): Promise<void> => {
    timer = undefined;
    let delay: number | null;
    try {
      const vmk = await pollRecoveryAnswer(http, token, link);
      if (stopped) return;
      if (vmk) {
        stopped = true;
        events.onKey(vmk);
        return;
      }
      failures = 0;
      events.onWaiting();
      delay = recoveryPollDelay(0);
    } catch (error) {
      if (stopped) return;
      failures += 1;
      delay = recoveryPollDelay(failures, error);
      if (delay === null) stopped = true;
      events.onFailure(error, delay === null);
    }
    if (delay !== null && !stopped) timer = setTimeout(() => void poll(), delay);
  };

  void poll();
  return () => {
    stopped = true;
    if (timer !== undefined) clearTimeout(timer);
  };
}
