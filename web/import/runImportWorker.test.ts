import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ImportRequest } from './protocol';
import { answerMessages, entriesPerPart } from './worker/answerMessages';
import { importWorkerSession, runImportWorker, type ImportWorkerLike } from './runImportWorker';

class FakeWorker implements ImportWorkerLike {
  posted: unknown[] = [];
  terminated = false;
  private listeners = new Map<string, ((event: Event) => void)[]>();

  postMessage(message: unknown) {
    this.posted.push(message);
  }
  terminate() {
    this.terminated = true;
  }
  addEventListener(type: string, listener: (event: Event) => void) {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }
  emit(type: string, event: Event) {
    for (const listener of this.listeners.get(type) ?? []) listener(event);
  }
  answer(data: unknown) {
    this.emit('message', new MessageEvent('message', { data }));
  }
}

const request: ImportRequest = { name: 'a.csv', bytes: new Uint8Array([1]) };

describe('runImportWorker', () => {
  let worker: FakeWorker;
  const makeWorker = () => (worker = new FakeWorker());
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('posts the request once and stops the worker at its answer', async () => {
    const pending = runImportWorker(request, { makeWorker });
    expect(worker.posted).toEqual([{ ...request, id: 1 }]);
    const answer = {
      ok: true,
      result: { format: 'csv:chrome', items: [], skipped: [], warnings: [] },
    };
    worker.answer(answer);
    worker.answer({ ok: false, code: 'bad_file' });
    const taken = await pending;
    expect(taken.ok && { ...taken.result, items: [...taken.result.items] }).toEqual(answer.result);
    expect(worker.terminated).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('gives up after the time limit and ignores a late answer', async () => {
    const pending = runImportWorker(request, { makeWorker });
    vi.advanceTimersByTime(179_999);
    expect(worker.terminated).toBe(false);
    vi.advanceTimersByTime(1);
    expect(worker.terminated).toBe(true);
    worker.answer({ ok: true, result: { format: 'csv', items: [], skipped: [], warnings: [] } });
    expect(await pending).toEqual({ ok: false, code: 'timeout' });
  });

  it.each([
    [
      'an error event',
      (w: FakeWorker) => w.emit('error', new Event('error', { cancelable: true })),
    ],
    ['an unreadable message', (w: FakeWorker) => w.emit('messageerror', new Event('messageerror'))],
    ['a malformed answer', (w: FakeWorker) => w.answer('nonsense')],
    ['a part that is no text', (w: FakeWorker) => w.answer({ id: 1, part: [{}], count: 1 })],
    ['a part without its count', (w: FakeWorker) => w.answer({ id: 1, part: '[{}]' })],
  ])('answers "bad_file" on %s', async (_, fail) => {
    const pending = runImportWorker(request, { makeWorker, timeoutMs: 50 });
    fail(worker);
    expect(await pending).toEqual({ ok: false, code: 'bad_file' });
    expect(worker.terminated).toBe(true);
  });

  it('suppresses the error event and survives a worker that cannot start', async () => {
    const pending = runImportWorker(request, { makeWorker });
    const event = new Event('error', { cancelable: true });
    worker.emit('error', event);
    await pending;
    expect(event.defaultPrevented).toBe(true);
    const broken = () => {
      throw new Error('script failed to load');
    };
    expect(await runImportWorker(request, { makeWorker: broken })).toEqual({
      ok: false,
      code: 'bad_file',
    });
  });
});

describe('importWorkerSession', () => {
  let made: FakeWorker[];
  const makeWorker = () => {
    const worker = new FakeWorker();
    made.push(worker);
    return worker;
  };
  beforeEach(() => {
    made = [];
  });

  it('keeps one worker for every read of an import, and stops it on close', async () => {
    const session = importWorkerSession({ makeWorker });
    const first = session.run(request);
    made[0]!.answer({ id: 1, ok: false, code: 'wrong_password' });
    expect(await first).toEqual({ ok: false, code: 'wrong_password' });
    const second = session.run({ ...request, password: 'pw' });
    // A late message of the first read is not the second's answer.
    made[0]!.answer({ id: 1, ok: false, code: 'bad_file' });
    const entries = Array.from({ length: entriesPerPart * 2 + entriesPerPart / 2 }, (_, n) => ({
      path: [],
      value: { title: `Item ${n}` },
    }));
    const answer = {
      ok: true as const,
      result: { format: 'csv:chrome', items: entries, skipped: [], warnings: [] },
    };
    const messages = [...answerMessages(answer as never, 2)];
    expect(messages).toHaveLength(4);
    for (const message of messages) made[0]!.answer(message);
    const taken = await second;
    expect(taken.ok && { ...taken.result, items: [...taken.result.items] }).toEqual(answer.result);
    expect(made).toHaveLength(1);
    expect(made[0]!.terminated).toBe(false);
    session.close();
    expect(made[0]!.terminated).toBe(true);
  });

  it('starts another worker after one fails', async () => {
    const session = importWorkerSession({ makeWorker });
    const first = session.run(request);
    made[0]!.emit('error', new Event('error', { cancelable: true }));
    expect(await first).toEqual({ ok: false, code: 'bad_file' });
    expect(made[0]!.terminated).toBe(true);
    const second = session.run(request);
    made[1]!.answer({ id: 2, ok: false, code: 'needs_password' });
    expect(await second).toEqual({ ok: false, code: 'needs_password' });
    session.close();
  });
});
