// The web view mode: the page's side of a 10,000-row and a 50 MB browser CSV import
// (BENCH_WEBVIEW_ROWS, a list) in the app's web view and in headless Chromium on the same
// page script and the web build's own import worker: time to the preview, the longest
// stretch the page could not answer and how many went over 50 ms, and the engine's peak PSS.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createService } from '../../service/service';
import { sized } from '../smoke';
import { buildBenchPage, builtWorker, median, output, ROOT } from '../support';

const ROWS = (process.env.BENCH_WEBVIEW_ROWS ?? sized('10000,458802', '40,1200'))
  .split(',')
  .map(Number);
/** Runs of each size: the first is cold, the others warm; the large one runs once. */
const RUNS = Number(process.env.BENCH_RUNS ?? sized(3, 1));
const EXISTING = Number(process.env.BENCH_ENTRIES ?? sized(10_000, 30));
const ENGINES = ['app', 'chromium'] as const;
/** How long the page is left alone first, to show what the engine and the machine's load cost. */
const IDLE_MS = sized(10_000, 500);
const MIB = 1024;

interface Run {
  items: number;
  duplicates: number;
  planned: number;
  writtenBytes: number;
  answerMs: number;
  previewMs: number;
  planMs: number;
  saveReadMs: number;
  longestMs: number;
  over50: number;
  largestGaps: { ms: number; stage: string; afterMs: number }[];
  longestMessageMs: number;
  longestSliceMs: number;
  longestSaveSliceMs: number;
  longTasks: { longestMs: number; over50: number } | null;
  peakHeapMiB: number | null;
  peakKiB: number;
  beforeKiB: number;
}
type Figures = Record<string, Run[]> & { idle?: { longestMs: number; over50: number } };

const runsOf = (rows: number) => (rows > 100_000 ? 1 : RUNS);

function report(rows: number, figures: Record<(typeof ENGINES)[number], Figures>) {
  const [app, chromium] = ENGINES.map((engine) => figures[engine][String(rows)]!);
  const first = (runs: Run[]) => runs[0]!;
  // Warm: the runs after the first, when there are any.
  const warm = (runs: Run[], pick: (run: Run) => number) =>
    median((runs.length > 1 ? runs.slice(1) : runs).map(pick));
  const pair = (pick: (run: Run) => number, digits = 0) => {
    const [a, c] = [warm(app!, pick), warm(chromium!, pick)];
    return `${a.toFixed(digits)} / ${c.toFixed(digits)} (x${(a / c).toFixed(2)})`;
  };
  const worst = (runs: Run[], pick: (run: Run) => number) => Math.max(...runs.map(pick));
  const sample = first(app!);
  console.log(
    `\n${rows.toLocaleString('en')} rows against ${EXISTING.toLocaleString('en')} items ` +
      `(${sample.duplicates} duplicates, ${sample.planned} planned); app / Chromium, ` +
      `${app!.length > 1 ? `median of the ${app!.length - 1} warm runs` : 'one run'}`,
  );
  console.log(
    `  time to the preview ${pair((run) => run.previewMs)} ms` +
      (app!.length > 1
        ? `; cold ${first(app!).previewMs.toFixed(0)} / ${first(chromium!).previewMs.toFixed(0)} ms`
        : ''),
  );
  console.log(`  of which the answer taken in ${pair((run) => run.answerMs)} ms`);
  console.log(
    `  then the plan ${pair((run) => run.planMs)} ms, the items read back for saving ` +
      `${pair((run) => run.saveReadMs)} ms`,
  );
  console.log(
    `  longest stretch the page could not answer, worst run ` +
      `${worst(app!, (run) => run.longestMs).toFixed(0)} / ` +
      `${worst(chromium!, (run) => run.longestMs).toFixed(0)} ms; over 50 ms ` +
      `${worst(app!, (run) => run.over50)} / ${worst(chromium!, (run) => run.over50)}`,
  );
  const gaps = (runs: Run[]) =>
    runs
      .flatMap((run) => run.largestGaps)
      .sort((a, b) => b.ms - a.ms)
      .slice(0, 6)
      .map(({ ms, stage, afterMs }) => `${ms.toFixed(0)} (${stage}, at ${afterMs.toFixed(0)})`)
      .join(', ') || 'none';
  console.log(`  largest of them, ms: app ${gaps(app!)}; Chromium ${gaps(chromium!)}`);
  console.log(
    `  longest message of the worker taken in ` +
      `${worst(app!, (run) => run.longestMessageMs).toFixed(0)} / ` +
      `${worst(chromium!, (run) => run.longestMessageMs).toFixed(0)} ms; of the preview and ` +
      `plan ${worst(app!, (run) => run.longestSliceMs).toFixed(0)} / ` +
      `${worst(chromium!, (run) => run.longestSliceMs).toFixed(0)} ms; of ` +
      `the saving's reading ${worst(app!, (run) => run.longestSaveSliceMs).toFixed(0)} / ` +
      `${worst(chromium!, (run) => run.longestSaveSliceMs).toFixed(0)} ms`,
  );
  const long = chromium!.map((run) => run.longTasks).filter((one) => one !== null);
  if (long.length > 0)
    console.log(
      `  Chromium's own long tasks: longest ${Math.max(...long.map((one) => one.longestMs)).toFixed(0)} ms, ` +
        `${Math.max(...long.map((one) => one.over50))} over 50 ms`,
    );
  const heap = chromium!.map((run) => run.peakHeapMiB ?? 0);
  console.log(
    `  peak PSS ${(worst(app!, (run) => run.peakKiB) / MIB).toFixed(0)} / ` +
      `${(worst(chromium!, (run) => run.peakKiB) / MIB).toFixed(0)} MiB (before ` +
      `${(first(app!).beforeKiB / MIB).toFixed(0)} / ${(first(chromium!).beforeKiB / MIB).toFixed(0)}); ` +
      `Chromium's JavaScript heap at most ${Math.max(...heap).toFixed(0)} MiB`,
  );
}

const work = mkdtempSync(join(tmpdir(), 'import-bench-'));
const service = await createService({ db: ':memory:', port: 0, pages: join(ROOT, 'dist') });
try {
  buildBenchPage(import.meta.dirname, join(work, 'page'));
  const job = JSON.stringify({
    bundle: join(work, 'page', 'page.js'),
    service: service.url,
    worker: builtWorker('importWorker'),
    existing: EXISTING,
    sizes: ROWS.map((rows) => ({ rows, runs: runsOf(rows) })),
    idleMs: IDLE_MS,
  });
  const figures = {} as Record<(typeof ENGINES)[number], Figures>;
  for (const engine of ENGINES) {
    console.log(`measuring ${ROWS.join(' and ')} rows in ${engine}…`);
    const answer = await output(
      'python3',
      [join(import.meta.dirname, 'measure.py'), engine],
      job,
      'live',
    );
    figures[engine] = JSON.parse(answer) as Figures;
    for (const rows of ROWS)
      for (const run of figures[engine][String(rows)] ?? [])
        if (run.items !== rows) throw new Error(`${engine} read ${run.items} of ${rows} rows`);
  }
  const idle = ENGINES.map((engine) => figures[engine].idle!);
  console.log(
    `\nthe page left alone for ${IDLE_MS / 1000} s first: longest stretch ` +
      `${idle.map((one) => one.longestMs.toFixed(0)).join(' / ')} ms, over 50 ms ` +
      `${idle.map((one) => one.over50).join(' / ')} (app / Chromium)`,
  );
  for (const rows of ROWS) report(rows, figures);
} finally {
  await service.close();
  rmSync(work, { recursive: true, force: true });
}
