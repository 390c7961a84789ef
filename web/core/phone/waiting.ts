/** The answer of a phone request's status read; "pending" until it ends. */
export interface PhoneStatus {
  status: string;
  [member: string]: unknown;
}

export interface WaitOptions {
  intervalMs?: number;
  maxMs?: number;
  now?: () => number;
  signal?: AbortSignal;
  /** Waits `ms`, or less when the signal aborts. */
  sleep?: (ms: number, signal?: AbortSignal) => Promise<void>;
}

const CANCELLED: PhoneStatus = { status: 'cancelled' };

function abortableSleep(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      signal?.removeEventListener('abort', done);
      resolve();
    };
    const timer = setTimeout(done, ms);
    signal?.addEventListener('abort', done, { once: true });
  });
}

/** Reads the status until it is no longer "pending", the signal aborts or the time is up. */
export async function waitWhilePending(
  read: () => Promise<PhoneStatus>,
  {
    intervalMs = 2000,
    maxMs = 125000,
    now = Date.now,
    signal,
    sleep = abortableSleep,
  }: WaitOptions = {},
): Promise<PhoneStatus> {
  const deadline = now() + maxMs;
  while (now() < deadline) {
    if (signal?.aborted) return CANCELLED;
    const answer = await read();
    if (answer.status !== 'pending') return answer;
    await sleep(intervalMs, signal);
    if (signal?.aborted) return CANCELLED;
  }
  return { status: 'expired' };
}
