import { describe, expect, it } from 'vitest';
import { argon2idHere, type Argon2Answer, type Argon2Job } from './argon2';
import { argon2id, type Argon2WorkerLike } from './argon2InWorker';

const job: Argon2Job = {
  password: new TextEncoder().encode('correct horse'),
  salt: new Uint8Array(16).fill(7),
  opslimit: 1,
  memlimit: 8192,
};

/** A worker that answers its job with `answer`, or fails to load. */
function fakeWorker(answer: (job: Argon2Job) => Promise<Argon2Answer> | 'fails to load') {
  const listeners: Record<string, ((event: Event) => void)[]> = { message: [], error: [] };
  const worker = {
    terminated: false,
    addEventListener(type: 'message' | 'error', listener: (event: Event) => void) {
      listeners[type]!.push(listener);
    },
    terminate() {
      worker.terminated = true;
    },
    postMessage(posted: Argon2Job) {
      const answered = answer(posted);
      if (answered === 'fails to load')
        setTimeout(() => listeners.error!.forEach((listener) => listener(new Event('error'))));
      else
        void answered.then((data) =>
          listeners.message!.forEach((listener) => listener(new MessageEvent('message', { data }))),
        );
    },
  };
  return worker satisfies Argon2WorkerLike;
}

describe('key derivation in a worker', () => {
  it.each([
    ['the worker answers', async (posted: Argon2Job) => ({ hash: await argon2idHere(posted) })],
    ['the worker fails to load', () => 'fails to load' as const],
  ])('gives the same bytes as this thread when %s, and stops the worker', async (_case, answer) => {
    const worker = fakeWorker(answer);
    expect(await argon2id(job, () => worker)).toEqual(await argon2idHere(job));
    expect(worker.terminated).toBe(true);
  });

  it.each([
    ['no worker can start here', () => null],
    [
      'starting one throws',
      () => {
        throw new Error('refused');
      },
    ],
  ])('derives in this thread when %s', async (_case, start) => {
    expect(await argon2id(job, start)).toEqual(await argon2idHere(job));
  });

  it("passes on the worker's failure", async () => {
    const worker = fakeWorker(async () => ({ error: 'out of memory' }));
    await expect(argon2id(job, () => worker)).rejects.toThrow('out of memory');
    expect(worker.terminated).toBe(true);
  });
});
