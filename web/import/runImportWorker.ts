import type { ImportAnswer, ImportAnswerCode, ImportRequest } from './protocol';

/** The part of a worker the screen uses, so tests can hand in their own. */
export interface ImportWorkerLike {
  postMessage(message: unknown): void;
  terminate(): void;
  addEventListener(
    type: 'message' | 'messageerror' | 'error',
    listener: (event: Event) => void,
  ): void;
}

export const importTimeoutMs = 180_000;

export const startImportWorker = (): ImportWorkerLike =>
  new Worker(new URL('./worker/importWorker.ts', import.meta.url), {
    type: 'module',
    name: 'import',
  });

export interface RunImportWorkerOptions {
  makeWorker?: () => ImportWorkerLike;
  timeoutMs?: number;
}

/**
 * Reads an export on a worker of its own, which is stopped as soon as it answers, fails or
 * runs out of time. Never rejects: every outcome is an answer.
 */
export function runImportWorker(
  request: ImportRequest,
  { makeWorker = startImportWorker, timeoutMs = importTimeoutMs }: RunImportWorkerOptions = {},
): Promise<ImportAnswer> {
  return new Promise((resolve) => {
    let worker: ImportWorkerLike | undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let settled = false;
    const finish = (answer: ImportAnswer) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      try {
        worker?.terminate();
      } catch {
        // Already gone.
      }
      resolve(answer);
    };
    try {
      worker = makeWorker();
      const failed = (event: Event) => {
        event.preventDefault();
        finish({ ok: false, code: 'bad_file' });
      };
      worker.addEventListener('message', (event) => finish(answerOf((event as MessageEvent).data)));
      worker.addEventListener('messageerror', failed);
      worker.addEventListener('error', failed);
      timer = setTimeout(() => finish({ ok: false, code: 'timeout' }), timeoutMs);
      worker.postMessage(request);
    } catch {
      finish({ ok: false, code: 'bad_file' });
    }
  });
}

/** The worker's message as an answer; anything malformed counts as a damaged file. */
function answerOf(data: unknown): ImportAnswer {
  if (typeof data === 'object' && data !== null) {
    const answer = data as Partial<Record<string, unknown>>;
    if (answer.ok === true && typeof answer.result === 'object' && answer.result !== null) {
      return data as ImportAnswer;
    }
    if (answer.ok === false && typeof answer.code === 'string') {
      return { ok: false, code: answer.code as ImportAnswerCode };
    }
  }
  return { ok: false, code: 'bad_file' };
}
