import { EntryParts } from './entryParts';
import type {
  ImportAnswerCode,
  ImportRequest,
  ImportedEntry,
  ReadAnswer,
  ReadExport,
} from './protocol';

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

/** One import's worker: started at the first read, kept for the next ones, stopped on close. */
export interface ImportWorkerSession {
  /** Reads an export. Never rejects: every outcome is an answer. */
  run(request: ImportRequest): Promise<ReadAnswer>;
  close(): void;
}

interface Pending {
  id: number;
  /** The entries sent ahead, kept as each part comes. */
  items: EntryParts;
  finish: (answer: ReadAnswer) => void;
}

/**
 * Reads exports on one worker, one at a time, for the life of an import (a wrong password
 * and the next try meet the same worker). A worker that fails or runs out of time is
 * stopped, and the next read starts another.
 */
export function importWorkerSession({
  makeWorker = startImportWorker,
  timeoutMs = importTimeoutMs,
}: RunImportWorkerOptions = {}): ImportWorkerSession {
  let worker: ImportWorkerLike | undefined;
  let pending: Pending | undefined;
  let nextId = 0;

  const stop = () => {
    const stopping = worker;
    worker = undefined;
    try {
      stopping?.terminate();
    } catch {
      // Already gone.
    }
  };

  const started = (): ImportWorkerLike => {
    if (worker) return worker;
    const made = makeWorker();
    const failed = (event: Event) => {
      event.preventDefault();
      if (worker === made) stop();
      pending?.finish({ ok: false, code: 'bad_file' });
    };
    made.addEventListener('message', (event) => {
      const data = (event as MessageEvent).data as Partial<Record<string, unknown>> | null;
      const current = pending;
      if (!current || worker !== made) return;
      if (data && typeof data === 'object' && 'id' in data && data.id !== current.id) return;
      if (data && typeof data === 'object' && 'part' in data) {
        const { part, count } = data;
        if (typeof part === 'string' && Number.isSafeInteger(count) && (count as number) > 0) {
          current.items.add(part, count as number);
        } else current.finish({ ok: false, code: 'bad_file' });
        return;
      }
      current.finish(answerOf(data, current.items));
    });
    made.addEventListener('messageerror', failed);
    made.addEventListener('error', failed);
    worker = made;
    return made;
  };

  return {
    run(request) {
      pending?.finish({ ok: false, code: 'bad_file' });
      return new Promise((resolve) => {
        const id = ++nextId;
        let timer: ReturnType<typeof setTimeout> | undefined;
        const mine: Pending = {
          id,
          items: new EntryParts(),
          finish: (answer) => {
            if (pending !== mine) return;
            pending = undefined;
            clearTimeout(timer);
            resolve(answer);
          },
        };
        pending = mine;
        try {
          const running = started();
          timer = setTimeout(() => {
            stop();
            mine.finish({ ok: false, code: 'timeout' });
          }, timeoutMs);
          running.postMessage({ ...request, id });
        } catch {
          stop();
          mine.finish({ ok: false, code: 'bad_file' });
        }
      });
    },
    close() {
      pending?.finish({ ok: false, code: 'bad_file' });
      stop();
    },
  };
}

/**
 * Reads an export on a worker of its own, which is stopped as soon as it answers, fails or
 * runs out of time. Never rejects: every outcome is an answer.
 */
export async function runImportWorker(
  request: ImportRequest,
  options: RunImportWorkerOptions = {},
): Promise<ReadAnswer> {
  const session = importWorkerSession(options);
  try {
    return await session.run(request);
  } finally {
    session.close();
  }
}

/** The worker's answer, after its entries sent ahead; anything malformed counts as damaged. */
function answerOf(data: unknown, sentAhead: EntryParts): ReadAnswer {
  if (typeof data === 'object' && data !== null) {
    const answer = data as Partial<Record<string, unknown>>;
    if (answer.ok === true && typeof answer.result === 'object' && answer.result !== null) {
      const result = answer.result as { items?: unknown };
      if (!Array.isArray(result.items)) return { ok: false, code: 'bad_file' };
      // Those sent ahead come first; the answer holds few entries, if any.
      sentAhead.add(result.items as ImportedEntry[]);
      const rest = answer.result as Omit<ReadExport, 'items'>;
      return { ok: true, result: { ...rest, items: sentAhead } };
    }
    if (answer.ok === false && typeof answer.code === 'string') {
      return { ok: false, code: answer.code as ImportAnswerCode };
    }
  }
  return { ok: false, code: 'bad_file' };
}
