// The page's side of a large import, as the screen does it: the chosen file posted to the
// worker as it is, the answer taken in a message at a time, the preview worked out in slices
// with its progress told, then the plan in slices. Each of these is a task of the page; the
// longest of them is what the page could not answer for.
import { existsSync, readFileSync } from 'node:fs';
import { performance, PerformanceObserver } from 'node:perf_hooks';
import { MessageChannel, receiveMessageOnPort, Worker } from 'node:worker_threads';
import { yieldToPage } from '../../web/core/slices';
import type { ImportRequest, ReadExport } from '../../web/import/protocol';
import { importWorkerSession, type ImportWorkerLike } from '../../web/import/runImportWorker';
import {
  importSummaryInSlices,
  plannedItemsInSlices,
  type ExistingItem,
} from '../../web/import/summary';

type Stage = 'request' | 'answer' | 'summary' | 'plan';

export interface LongestTask {
  ms: number;
  /** The garbage collector's pauses within it. */
  gcMs: number;
  /** The kinds of those pauses. */
  gcKinds: string[];
  /** How long the page's thread waited for a processor within it: the machine's load. */
  waitMs: number;
}

/** A moment of the page's thread: the clock, and how long the thread has waited to run so far. */
interface Mark {
  at: number;
  waitedMs: number;
}

// Linux counts, for each thread, the time it was ready to run but had no processor.
const schedstat = '/proc/thread-self/schedstat';
const counted = existsSync(schedstat);
const waitedMs = () => (counted ? Number(readFileSync(schedstat, 'utf8').split(' ')[1]) / 1e6 : 0);

function mark(): Mark {
  const waited = waitedMs();
  return { at: performance.now(), waitedMs: waited };
}

// Node's names for the collector's entries.
const gcKindNames: Record<number, string> = { 1: 'minor', 2: 'major', 4: 'incremental', 8: 'weak' };

export interface PageSide {
  ms: number;
  /** The longest task of each stage. */
  longest: Record<Stage, LongestTask>;
  slices: number;
  /** Tasks of all stages, and those of them that took over 50 ms. */
  tasks: number;
  over50: (LongestTask & { stage: Stage })[];
  /** How many tasks took over 50 ms without the waits for a processor. */
  over50Running: number;
}

/**
 * The bench's stand-in for the import worker: a thread whose answers are taken in one
 * message a task, each timed as the page would spend it (deserialised, then handled).
 */
function readerThread(onTask: (stage: Stage, start: Mark) => void): ImportWorkerLike {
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
      const start = mark();
      const received = receiveMessageOnPort(port1);
      if (!received) return;
      const event = new MessageEvent('message', { data: received.message });
      for (const listener of listeners) listener(event);
      onTask('answer', start);
    }
  }, 1);
  return {
    postMessage(message) {
      const start = mark();
      thread.postMessage(message);
      onTask('request', start);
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

/**
 * Opens the chosen file as the screen does, previews it against the items and plans its
 * saving with the screen's own options: only the hand-back between slices is wrapped, to
 * time each slice.
 */
export async function pageSide(
  chosen: { name: string; file: Blob },
  existing: readonly ExistingItem[],
): Promise<PageSide & { result: ReadExport }> {
  const gcs: { start: number; end: number; kind: string }[] = [];
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      const kind = (entry.detail as { kind?: number } | undefined)?.kind ?? 0;
      const end = entry.startTime + entry.duration;
      gcs.push({ start: entry.startTime, end, kind: gcKindNames[kind] ?? String(kind) });
    }
  });
  observer.observe({ entryTypes: ['gc'] });
  const timed: { stage: Stage; start: number; end: number; waitMs: number }[] = [];
  const task = (stage: Stage, start: Mark) => {
    const end = performance.now();
    timed.push({ stage, start: start.at, end, waitMs: waitedMs() - start.waitedMs });
  };
  let slices = 0;
  const inSlices = (stage: 'summary' | 'plan') => {
    let sliceStart = mark();
    return {
      pause: async () => {
        task(stage, sliceStart);
        slices += 1;
        await yieldToPage();
        sliceStart = mark();
      },
      end: () => task(stage, sliceStart),
    };
  };
  const session = importWorkerSession({ makeWorker: () => readerThread(task), timeoutMs: 600_000 });
  const start = performance.now();
  const request: ImportRequest = { name: chosen.name, file: chosen.file };
  const answer = await session.run(request);
  session.close();
  if (!answer.ok) throw new Error(`the import answered ${answer.code}`);
  const summary = inSlices('summary');
  const preview = await importSummaryInSlices(answer.result, existing, {
    onProgress: () => {},
    pause: summary.pause,
  });
  summary.end();
  const plan = inSlices('plan');
  await plannedItemsInSlices(answer.result, preview, { skipDuplicates: true }, plan);
  plan.end();
  const ms = performance.now() - start;
  // The collector's entries come after the fact.
  await new Promise((resolve) => setTimeout(resolve, 50));
  observer.disconnect();
  const none = (): LongestTask => ({ ms: 0, gcMs: 0, gcKinds: [], waitMs: 0 });
  const longest: Record<Stage, LongestTask> = {
    request: none(),
    answer: none(),
    summary: none(),
    plan: none(),
  };
  const over50: (LongestTask & { stage: Stage })[] = [];
  for (const { stage, start: from, end, waitMs } of timed) {
    if (end - from <= Math.min(longest[stage].ms, 50)) continue;
    const within = gcs.filter((gc) => gc.start < end && gc.end > from);
    const gcMs = within.reduce(
      (sum, gc) => sum + Math.min(gc.end, end) - Math.max(gc.start, from),
      0,
    );
    const gcKinds = [...new Set(within.map((gc) => gc.kind))];
    const one = { ms: end - from, gcMs, gcKinds, waitMs };
    if (one.ms > longest[stage].ms) longest[stage] = one;
    if (one.ms > 50) over50.push({ stage, ...one });
  }
  const over50Running = timed.filter((one) => one.end - one.start - one.waitMs > 50).length;
  return {
    ms,
    longest,
    slices,
    tasks: timed.length,
    over50,
    over50Running,
    result: answer.result,
  };
}
