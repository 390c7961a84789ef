import type { ScoreAll } from '../core/health';

/** The part of a worker the pool uses, so tests can hand in their own. */
export interface StrengthWorkerLike {
  /** Passwords to estimate, or "warm" to get ready for them (no answer). */
  postMessage(message: string[] | 'warm'): void;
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
  /** Workers started ahead, used before any new one; those not needed are stopped. */
  early?: EarlyWorkers;
}

/** Workers started ahead of a check, so that their dictionaries are ready when it runs. */
export interface EarlyWorkers {
  /** The workers, once (later calls answer none); any that failed meanwhile are left out. */
  take(): StrengthWorkerLike[];
  /** Stops the workers not taken. */
  stop(): void;
}

export function startStrengthWorkers(
  makeWorker: () => StrengthWorkerLike = startStrengthWorker,
  workers = workerCount(),
): EarlyWorkers {
  let waiting: StrengthWorkerLike[] = [];
  const failed = new Set<StrengthWorkerLike>();
  try {
    for (let index = 0; index < workers; index += 1) {
      const worker = makeWorker();
      worker.addEventListener('error', (event) => {
        event.preventDefault();
        failed.add(worker);
      });
      worker.postMessage('warm');
      waiting.push(worker);
    }
  } catch {
    // A check starts its own when these could not be.
  }
  const stop = (workers: StrengthWorkerLike[]) => {
    for (const worker of workers) worker.terminate();
  };
  return {
    take() {
      const taken = waiting.filter((worker) => !failed.has(worker));
      stop(waiting.filter((worker) => failed.has(worker)));
      waiting = [];
      return taken;
    },
    stop() {
      stop(waiting);
      waiting = [];
    },
  };
}

/**
 * Estimates the passwords on a few workers, in batches handed to whichever
 * worker is free; the workers are stopped when all are in or one fails.
 */
export function scoreInWorkers({
  makeWorker = startStrengthWorker,
  workers = workerCount(),
  early,
}: ScoreInWorkersOptions = {}): ScoreAll {
  return (passwords, scored) =>
    new Promise<void>((done, fail) => {
      // Taken as the listeners are added, in the same turn: no failure goes unheard.
      const spare = early?.take() ?? [];
      const started: StrengthWorkerLike[] = [];
      let next = 0;
      let left = passwords.length;
      let settled = false;
      const finish = (error?: Error) => {
        if (settled) return;
        settled = true;
        for (const worker of [...started, ...spare.splice(0)]) worker.terminate();
        if (error) fail(error);
        else done();
      };
      const start = () => {
        const worker = spare.shift() ?? makeWorker();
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
        for (const worker of spare.splice(0)) worker.terminate();
      } catch (error) {
        finish(error instanceof Error ? error : new Error(String(error)));
      }
    });
}
