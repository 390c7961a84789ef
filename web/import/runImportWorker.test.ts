import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ImportRequest } from './protocol';
import { runImportWorker, type ImportWorkerLike } from './runImportWorker';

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
    expect(worker.posted).toEqual([request]);
    const answer = {
      ok: true,
      result: { format: 'csv:chrome', items: [], skipped: [], warnings: [] },
    };
    worker.answer(answer);
    worker.answer({ ok: false, code: 'bad_file' });
    expect(await pending).toEqual(answer);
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
