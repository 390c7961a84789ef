// Requests of the quick window to the desktop core in the main window, each
// numbered and answered by its number, or given up after 5 s.
import type { CoreErrorBody, CoreReply, QuickAnswer } from '../messages';

export const quickAskTimeoutMs = 5_000;

export const noBackground: CoreErrorBody = { status: 0, code: 'no_background' };

/** A failed request: the core's status and code. */
export class QuickError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
  ) {
    super(`${status} ${code}`);
  }
}

type Send = (payload: { id: number; msg: Record<string, unknown> }) => Promise<void>;

export function createAsker(send: Send, timeoutMs = quickAskTimeoutMs) {
  let counter = 0;
  const waiting = new Map<number, (reply: CoreReply | undefined) => void>();

  /** The answer's value; fails with the core's error, or "no_background" without an answer. */
  async function askMain<T>(type: string, fields: Record<string, unknown> = {}): Promise<T> {
    const id = ++counter;
    const reply = await new Promise<CoreReply | undefined>((resolve) => {
      waiting.set(id, resolve);
      setTimeout(() => {
        if (waiting.delete(id)) resolve(undefined);
      }, timeoutMs);
      send({ id, msg: { type, ...fields } }).catch(() => undefined);
    });
    if (!reply) throw new QuickError(noBackground.status, noBackground.code);
    if (!reply.ok) throw new QuickError(reply.error.status, reply.error.code);
    return reply.value as T;
  }

  /** Hands an answer to its waiter; answers for unknown or given-up numbers are dropped. */
  function answer(payload: QuickAnswer | null | undefined): void {
    const resolve = payload ? waiting.get(payload.id) : undefined;
    if (!resolve || !payload) return;
    waiting.delete(payload.id);
    resolve(payload.r);
  }

  return { askMain, answer };
}

export type Asker = ReturnType<typeof createAsker>;
