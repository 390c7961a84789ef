// The page side of the import benchmark's web view mode: a browser CSV made in the page as
// the chosen file, read by the web build's import worker, previewed against items already in
// the vaults, planned, and each planned item read back and written out as saving does it
// (the encryption and the requests aside), as the import screen runs them; meanwhile a timer
// that runs whenever the page is free finds every stretch the page could not answer.
import { yieldToPage } from '../../web/core/slices';
import { importWorkerSession } from '../../web/import/runImportWorker';
import {
  importSummaryInSlices,
  plannedItemsInSlices,
  type ExistingItem,
} from '../../web/import/summary';
import { stopHostScene } from '../hostScene';
import { existingItems, site } from './sampleSites';

declare global {
  var importBench: unknown;
}

/** Rows made into one text at a time. */
const rowsPerChunk = 10_000;
/** How long the saving's stand-in keeps the page between two turns of it. */
const sliceMs = 8;

let chosen: File | null = null;
let existing: ExistingItem[] = [];

/** The same printable text of `length` for the same `seed` (an xorshift of it). */
function secret(seed: number, length = 16): string {
  const letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  let state = (seed + 1) * 0x9e3779b1;
  let text = '';
  for (let n = 0; n < length; n++) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    text += letters[(state >>> 0) & 63];
  }
  return text;
}

/** A browser's CSV export of `rows` sign-ins, about 110 bytes a row, as a chosen file. */
function csvFile(rows: number): File {
  const parts: string[] = ['name,url,username,password,note\n'];
  for (let start = 0; start < rows; start += rowsPerChunk) {
    const lines: string[] = [];
    for (let i = start; i < Math.min(rows, start + rowsPerChunk); i++) {
      const { title, url, username } = site(i);
      lines.push(
        `${title},${url},${username},${secret(i)},"note ${i}, with a comma and a little more"\n`,
      );
    }
    parts.push(lines.join(''));
  }
  return new File(parts, 'export.csv', { type: 'text/csv' });
}

/** Every stretch over 50 ms between two turns of a timer: what the page could not answer for. */
function gapProbe() {
  /** Each such stretch: how long, and when it ended. */
  const over50: { ms: number; at: number }[] = [];
  let longest = 0;
  let last = performance.now();
  let running = true;
  const tick = () => {
    const now = performance.now();
    const gap = now - last;
    last = now;
    longest = Math.max(longest, gap);
    if (gap > 50) over50.push({ ms: gap, at: now });
    if (running) setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  return {
    stop() {
      running = false;
      tick();
      return { longestMs: longest, over50 };
    },
  };
}

/** The engine's own long tasks, where it reports them (Chromium; WebKit does not). */
function longTasks() {
  const supported = PerformanceObserver.supportedEntryTypes?.includes('longtask') ?? false;
  if (!supported) return { stop: () => null };
  const durations: number[] = [];
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) durations.push(entry.duration);
  });
  observer.observe({ type: 'longtask' });
  return {
    stop() {
      observer.disconnect();
      return {
        longestMs: Math.max(0, ...durations),
        over50: durations.filter((ms) => ms > 50).length,
      };
    },
  };
}

/** The JavaScript heap in use, where the engine tells it (Chromium), in MiB. */
const heapMiB = () => {
  const memory = (performance as { memory?: { usedJSHeapSize: number } }).memory;
  return memory ? memory.usedJSHeapSize / 2 ** 20 : null;
};

globalThis.importBench = {
  /** The probe over a page left alone for `ms`: what the engine and the machine's load alone cost. */
  async idle({ ms }: { ms: number }) {
    await stopHostScene();
    const probe = gapProbe();
    await new Promise((resolve) => setTimeout(resolve, ms));
    const { longestMs, over50 } = probe.stop();
    return { longestMs, over50: over50.length };
  },

  /** Makes the export of `rows` rows and the `existing` items, untimed. */
  async make({ rows, existing: count }: { rows: number; existing: number }) {
    await stopHostScene();
    chosen = csvFile(rows);
    existing = existingItems(count);
    return { bytes: chosen.size };
  },

  /** One import of the made export up to the saving, with the worker at `worker`. */
  async run({ worker }: { worker: string }) {
    if (!chosen) throw new Error('nothing made');
    let peakHeap = heapMiB();
    const sampleHeap = () => {
      const now = heapMiB();
      if (now !== null && peakHeap !== null) peakHeap = Math.max(peakHeap, now);
    };
    const observed = longTasks();
    const probe = gapProbe();
    const start = performance.now();
    // Each message of the worker taken in, timed: a stretch the probe finds may be many short
    // tasks the engine ran before the probe's turn, or one long one.
    let longestMessageMs = 0;
    const session = importWorkerSession({
      makeWorker: () => {
        const started = new Worker(worker, { type: 'module', name: 'import' });
        return {
          postMessage: (message) => started.postMessage(message),
          terminate: () => started.terminate(),
          addEventListener: (type, listener) =>
            started.addEventListener(type, (event) => {
              const from = performance.now();
              listener(event);
              longestMessageMs = Math.max(longestMessageMs, performance.now() - from);
            }),
        };
      },
    });
    const answer = await session.run({ name: chosen.name, file: chosen });
    session.close();
    if (!answer.ok) throw new Error(`the import answered ${answer.code}`);
    const answered = performance.now();
    sampleHeap();
    // The slices of the preview and of the plan, each timed, handing the page back as the
    // screen's do.
    let longestSliceMs = 0;
    let sliceFrom = performance.now();
    const pause = async () => {
      longestSliceMs = Math.max(longestSliceMs, performance.now() - sliceFrom);
      await yieldToPage();
      sliceFrom = performance.now();
    };
    const preview = await importSummaryInSlices(answer.result, existing, {
      onProgress: sampleHeap,
      pause,
    });
    const previewed = performance.now();
    const plan = await plannedItemsInSlices(
      answer.result,
      preview,
      { skipDuplicates: true },
      { pause },
    );
    const planned = performance.now();
    // Saving reads each planned item back and writes it out as JSON before sealing it.
    let written = 0;
    let longestSaveSliceMs = 0;
    let sliceStart = performance.now();
    for (const { folderName, value } of plan.items) {
      written += folderName.length + JSON.stringify(value).length;
      if (performance.now() >= sliceStart + sliceMs) {
        longestSaveSliceMs = Math.max(longestSaveSliceMs, performance.now() - sliceStart);
        sampleHeap();
        await new Promise((resolve) => setTimeout(resolve, 0));
        sliceStart = performance.now();
      }
    }
    longestSaveSliceMs = Math.max(longestSaveSliceMs, performance.now() - sliceStart);
    const saved = performance.now();
    const gaps = probe.stop();
    const stageAt = (at: number) =>
      at <= answered ? 'answer' : at <= previewed ? 'preview' : at <= planned ? 'plan' : 'save';
    return {
      items: answer.result.items.length,
      duplicates: preview.duplicates.length,
      planned: plan.items.length,
      writtenBytes: written,
      answerMs: answered - start,
      previewMs: previewed - start,
      planMs: planned - previewed,
      saveReadMs: saved - planned,
      longestMs: gaps.longestMs,
      over50: gaps.over50.length,
      largestGaps: gaps.over50
        .sort((a, b) => b.ms - a.ms)
        .slice(0, 8)
        .map(({ ms, at }) => ({ ms, stage: stageAt(at), afterMs: at - ms - start })),
      longestMessageMs,
      longestSliceMs,
      longestSaveSliceMs,
      longTasks: observed.stop(),
      peakHeapMiB: peakHeap,
    };
  },
};
