import { describe, expect, it } from 'vitest';
import { checkHealth, totpSiteIndex, type HealthRow } from '../core/health';
import { passwordCorpus } from '../core/health/passwordCorpus';
import {
  batchSize,
  scoreInWorkers,
  startStrengthWorkers,
  type StrengthWorkerLike,
} from './scoreInWorkers';

/** A stand-in estimator that depends on the whole password, cheap enough for thousands. */
const stand = (password: string) => {
  let hash = 7;
  for (const char of password) hash = (hash * 31 + char.charCodeAt(0)) >>> 0;
  return { score: hash % 5 };
};

/** Workers that answer later, on their own turn, as real ones do; they record what they get. */
function fakeWorkers(estimate: (password: string) => { score: number }) {
  const made: { sent: string[][]; terminated: boolean; fail: () => void }[] = [];
  let busy = 0;
  let mostBusy = 0;
  const makeWorker = (): StrengthWorkerLike => {
    const listeners: ((event: Event) => void)[] = [];
    const failures: ((event: Event) => void)[] = [];
    const record = {
      sent: [] as string[][],
      terminated: false,
      fail: () => failures.forEach((listener) => listener(new Event('error'))),
    };
    made.push(record);
    return {
      postMessage(passwords) {
        if (passwords === 'warm') return;
        record.sent.push(passwords);
        busy += 1;
        mostBusy = Math.max(mostBusy, busy);
        setTimeout(() => {
          busy -= 1;
          if (record.terminated) return;
          const data = passwords.map((password) => estimate(password).score);
          for (const listener of listeners) listener(new MessageEvent('message', { data }));
        }, 0);
      },
      terminate() {
        record.terminated = true;
      },
      addEventListener(type, listener) {
        (type === 'message' ? listeners : failures).push(listener);
      },
    };
  };
  return { makeWorker, made, mostBusy: () => mostBusy };
}

const login = (id: string, password: string): HealthRow => ({
  id,
  value: { type: 'login', fields: { password } },
});

describe('scoreInWorkers', () => {
  it('gives every sign-in of a corpus the score that estimating row by row gives', async () => {
    const corpus = passwordCorpus(3000);
    // Every password at least once, some many times, in a shuffled order.
    const rows = corpus.map((password, i) => login(`i${i}`, corpus[(i * 7919) % corpus.length]!));
    const workers = fakeWorkers(stand);
    const result = await checkHealth(rows, {
      scoreAll: scoreInWorkers({ makeWorker: workers.makeWorker, workers: 3 }),
      totpSites: totpSiteIndex([]),
    });
    for (const row of rows) {
      expect(result.items[row.id]!.score).toBe(stand(row.value.fields.password!).score);
    }
    // Each distinct password went to a worker once; no worker is left running.
    const sent = workers.made.flatMap((worker) => worker.sent.flat());
    expect(sent.sort()).toEqual([...new Set(rows.map((row) => row.value.fields.password))].sort());
    expect(workers.made).toHaveLength(3);
    expect(workers.made.every((worker) => worker.terminated)).toBe(true);
    expect(Math.max(...workers.made.flatMap((w) => w.sent.map((b) => b.length)))).toBe(batchSize);
  });

  it.each([
    // Passwords, workers started ahead, workers wanted: those started ahead go first,
    // the ones not needed are stopped unused, and no more are made than wanted.
    [10, 3, 3, 1, 0],
    [1000, 2, 4, 4, 2],
    [1000, 4, 4, 4, 0],
    [0, 2, 4, 0, 0],
  ])(
    'with %i passwords and %i workers started ahead of %i, uses %i and makes %i',
    async (count, ahead, workers, used, made) => {
      const early = fakeWorkers(stand);
      const late = fakeWorkers(stand);
      const started = startStrengthWorkers(early.makeWorker, ahead);
      const passwords = Array.from({ length: count }, (_, i) => `p${i}`);
      const scores: number[] = [];
      await scoreInWorkers({ makeWorker: late.makeWorker, workers, early: started })(
        passwords,
        (index, score) => (scores[index] = score),
      );
      expect(scores).toEqual(passwords.map((password) => stand(password).score));
      const busy = [...early.made, ...late.made].filter((worker) => worker.sent.length > 0);
      expect(busy).toHaveLength(used);
      expect(late.made).toHaveLength(made);
      expect([...early.made, ...late.made].every((worker) => worker.terminated)).toBe(true);
      expect(started.take()).toEqual([]);
    },
  );

  it('leaves out a worker started ahead that failed before the check', async () => {
    const early = fakeWorkers(stand);
    const late = fakeWorkers(stand);
    const started = startStrengthWorkers(early.makeWorker, 2);
    early.made[0]!.fail();
    const passwords = Array.from({ length: 200 }, (_, i) => `p${i}`);
    const scores: number[] = [];
    await scoreInWorkers({ makeWorker: late.makeWorker, workers: 2, early: started })(
      passwords,
      (index, score) => (scores[index] = score),
    );
    expect(scores).toEqual(passwords.map((password) => stand(password).score));
    expect(early.made.map((worker) => [worker.sent.length > 0, worker.terminated])).toEqual([
      [false, true],
      [true, true],
    ]);
    expect(late.made).toHaveLength(1);
  });

  it('stops the workers started ahead that no check took', () => {
    const early = fakeWorkers(stand);
    startStrengthWorkers(early.makeWorker, 3).stop();
    expect(early.made.map((worker) => worker.terminated)).toEqual([true, true, true]);
  });

  it.each([
    ['an error', 'error'],
    ['a malformed answer', 'message'],
  ])('fails on %s and stops its workers', async (_case, kind) => {
    const stopped: boolean[] = [];
    const makeWorker = (): StrengthWorkerLike => {
      const listeners = new Map<string, (event: Event) => void>();
      const index = stopped.push(false) - 1;
      return {
        postMessage: () =>
          setTimeout(() =>
            listeners.get(kind)?.(new MessageEvent(kind, { data: { nonsense: true } })),
          ),
        terminate: () => (stopped[index] = true),
        addEventListener: (type, listener) => listeners.set(type, listener),
      };
    };
    const passwords = Array.from({ length: 100 }, (_, i) => `p${i}`);
    await expect(
      scoreInWorkers({ makeWorker, workers: 2 })(passwords, () => undefined),
    ).rejects.toThrow('the strength worker failed');
    expect(stopped).toEqual([true, true]);
  });
});
