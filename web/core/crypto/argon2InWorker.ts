import { argon2idHere, type Argon2Answer, type Argon2Job } from './argon2';
import type { Bytes } from './encoding';

/** The part of a worker the derivation uses, so tests can hand in their own. */
export interface Argon2WorkerLike {
  postMessage(job: Argon2Job): void;
  terminate(): void;
  addEventListener(type: 'message' | 'error', listener: (event: Event) => void): void;
}

/** A derivation worker, or null where this thread cannot start one (Node, tests). */
export const startArgon2Worker = (): Argon2WorkerLike | null =>
  typeof Worker === 'function'
    ? new Worker(new URL('./argon2Worker.ts', import.meta.url), {
        type: 'module',
        name: 'key derivation',
      })
    : null;

/**
 * The derivation in a worker of its own, stopped once it answers; in this
 * thread when no worker starts. libsodium's memory grows to the cost's memory
 * (64 MiB by default) and never shrinks again: in a worker it is given back
 * with the worker instead of staying with the page for as long as it runs.
 */
export function argon2id(
  job: Argon2Job,
  start: () => Argon2WorkerLike | null = startArgon2Worker,
): Promise<Bytes> {
  let worker: Argon2WorkerLike | null;
  try {
    worker = start();
  } catch {
    worker = null;
  }
  if (!worker) return argon2idHere(job);
  const running = worker;
  return new Promise<Bytes>((resolve, reject) => {
    running.addEventListener('message', (event) => {
      running.terminate();
      const answer = (event as MessageEvent<Argon2Answer>).data;
      if ('hash' in answer) resolve(answer.hash);
      else reject(new Error(answer.error));
    });
    // A worker that cannot load leaves the derivation to this thread.
    running.addEventListener('error', () => {
      running.terminate();
      argon2idHere(job).then(resolve, reject);
    });
    running.postMessage(job);
  });
}
