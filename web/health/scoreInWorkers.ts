import type { ScoreAll } from '../core/health';

/** The part of a worker the pool uses, so tests can hand in their own. */
export interface StrengthWorkerLike {
  postMessage(message: string[]): void;
  terminate(): void;
  addEventListener(type: 'message' | 'error', listener: (event: Event) => void): void;
}

/** Passwords sent to a worker at a time: small enough for steady progress. */
export const batchSize = 32;

export const startStrengthWorker = (): StrengthWorkerLike =>
  new Worker(new URL('./strengthWorker.ts', import.meta.url), { type: 'module', name: 'strength' });

/** A worker for each core but the page's, at most four: each holds its own dictionaries. */
export function workerCount(cores = globalThis.navigator?.hardwareConcurrency ?? 2): number {
  return Math.min(4, Math.max(1, cores - 1));
}

export interface ScoreInWorkersOptions {
  makeWorker?: () => StrengthWorkerLike;
  workers?: number;
}

/**
 * Estimates the passwords on a few workers, in batches handed to whichever
 * worker is free; the workers are stopped when all are in or one fails.
 */
export function scoreInWorkers({
  makeWorker = startStrengthWorker,
  workers = workerCount(),
}: ScoreInWorkersOptions = {}): ScoreAll {
  return (passwords, scored) =>
    new Promise<void>((done, fail) => {
      const started: StrengthWorkerLike[] = [];
      let next = 0;
      let left = passwords.length;
      let settled = false;
      const finish = (error?: Error) => {
        if (settled) return;
        settled = true;
        for (const worker of started) worker.terminate();
        if (error) fail(error);
        else done();
      };
      const start = () => {
        const worker = makeWorker();
        started.push(worker);
        // One batch out per worker at a time: an answer is for the batch sent last.
        let first = 0;
        const feed = () => {
          if (next >= passwords.length) return;
          first = next;
          next = Math.min(passwords.length, next + batchSize);
          worker.postMessage(passwords.slice(first, next));
        };
        worker.addEventListener('message', (event) => {
          if (settled) return;
          const scores = (event as MessageEvent<unknown>).data;
          if (!Array.isArray(scores)) return finish(new Error('the strength worker failed'));
          for (const [offset, score] of scores.entries()) scored(first + offset, Number(score));
          left -= scores.length;
          if (left <= 0) finish();
          else feed();
        });
        worker.addEventListener('error', (event) => {
          event.preventDefault();
          finish(new Error('the strength worker failed'));
        });
        feed();
      };
      if (left === 0) return finish();
      try {
        const count = Math.min(workers, Math.ceil(passwords.length / batchSize));
        for (let index = 0; index < count; index += 1) start();
      } catch (error) {
        finish(error instanceof Error ? error : new Error(String(error)));
      }
    });
}
