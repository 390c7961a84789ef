// The page's side of a large import, as the screen does it: the request posted to the
// worker, its answer taken in a message at a time, the preview and the plan worked out in
// slices. Each of these is a task of the page; the longest of them is what the page could
// not answer for.
import { performance } from 'node:perf_hooks';
import { MessageChannel, receiveMessageOnPort, Worker } from 'node:worker_threads';
import type { ImportRequest, ImportResult } from '../../web/import/protocol';
import { importWorkerSession, type ImportWorkerLike } from '../../web/import/runImportWorker';
import {
  importSummaryInSlices,
  plannedItemsInSlices,
  type ExistingItem,
} from '../../web/import/summary';

export interface PageSide {
  ms: number;
  /** The longest task of each stage. */
  longestMs: { request: number; answer: number; summary: number; plan: number };
  slices: number;
  /** Tasks of all stages, and how many of them took over 50 ms. */
  tasks: number;
  over50: number;
}

/**
 * The bench's stand-in for the import worker: a thread whose answers are taken in one
 * message a task, each timed as the page would spend it (deserialised, then handled).
 */
function readerThread(onTask: (stage: 'request' | 'answer', ms: number) => void): ImportWorkerLike {
  const { port1, port2 } = new MessageChannel();
  const url = JSON.stringify(new URL('./readerThread.ts', import.meta.url).href);
  const tsx = JSON.stringify(import.meta.resolve('tsx/esm/api'));
  const thread = new Worker(`import(${tsx}).then(({ tsImport }) => tsImport(${url}, ${url}))`, {
    eval: true,
    workerData: { answers: port2 },
    transferList: [port2],
  });
  const listeners: ((event: Event) => void)[] = [];
  const poll = setInterval(() => {
    for (;;) {
      const start = performance.now();
      const received = receiveMessageOnPort(port1);
      if (!received) return;
      const event = new MessageEvent('message', { data: received.message });
      for (const listener of listeners) listener(event);
      onTask('answer', performance.now() - start);
    }
  }, 1);
  return {
    postMessage(message) {
      const start = performance.now();
      thread.postMessage(message);
      onTask('request', performance.now() - start);
    },
    terminate() {
      clearInterval(poll);
      port1.close();
      void thread.terminate();
    },
    addEventListener(type, listener) {
      if (type === 'message') listeners.push(listener);
      else thread.on('error', () => listener(new Event(type)));
    },
  };
}

/** Reads the export as the screen does, previews it against the items and plans its saving. */
export async function pageSide(
  request: ImportRequest,
  existing: readonly ExistingItem[],
): Promise<PageSide & { result: ImportResult }> {
  const longestMs = { request: 0, answer: 0, summary: 0, plan: 0 };
  let tasks = 0;
  let over50 = 0;
  const task = (stage: keyof typeof longestMs, ms: number) => {
    longestMs[stage] = Math.max(longestMs[stage], ms);
    tasks += 1;
    if (ms > 50) over50 += 1;
  };
  let slices = 0;
  const sliced = (stage: 'summary' | 'plan') => {
    let sliceStart = performance.now();
    return {
      pause: async () => {
        task(stage, performance.now() - sliceStart);
        slices += 1;
        await new Promise((resolve) => setImmediate(resolve));
        sliceStart = performance.now();
      },
      end: () => task(stage, performance.now() - sliceStart),
    };
  };
  const session = importWorkerSession({ makeWorker: () => readerThread(task), timeoutMs: 600_000 });
  const start = performance.now();
  const answer = await session.run(request);
  session.close();
  if (!answer.ok) throw new Error(`the import answered ${answer.code}`);
  const summary = sliced('summary');
  const preview = await importSummaryInSlices(answer.result, existing, summary);
  summary.end();
  const plan = sliced('plan');
  await plannedItemsInSlices(answer.result, preview, {}, plan);
  plan.end();
  return { ms: performance.now() - start, longestMs, slices, tasks, over50, result: answer.result };
}
