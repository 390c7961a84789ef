// The health check of 1,000 and 9,000 logins in the app's web view and in
// headless Chromium, with and without the breach check against the reference
// service's range route (in-process, loopback).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createService } from '../../service/service';
import { rangeRequestsAtOnce } from '../../web/core/health/breachCheck';
import { sized } from '../smoke';
import { buildBenchPage, builtWorker, output, ROOT } from '../support';

const SIZES = (process.env.BENCH_ITEMS ?? sized('1000,9000', '10')).split(',').map(Number);
/** `random`: 20 random printable characters each; `common`: words, numbers and dashes. */
const PASSWORDS = process.env.BENCH_PASSWORDS ?? 'random';
if (PASSWORDS !== 'random' && PASSWORDS !== 'common')
  throw new Error('BENCH_PASSWORDS is random or common');
/** `without`, `with` or `both` (the default): the check without and with the breach check. */
const BREACHES = process.env.BENCH_BREACHES ?? 'both';
const PHASES = {
  without: ['withoutBreaches'],
  with: ['withBreaches'],
  both: ['withoutBreaches', 'withBreaches'],
}[BREACHES];
if (!PHASES) throw new Error('BENCH_BREACHES is without, with or both');
/** BENCH_EARLY=1: the workers started and ready before the check, as the screen starts them. */
const EARLY = process.env.BENCH_EARLY === '1';
const ENGINES = ['app', 'chromium'] as const;
const MIB = 1024;

interface Phase {
  ms: number;
  longestMs: number;
  /** How many gaps between the page's timer turns were over 50 ms. */
  overLongTaskMs: number;
  /** When each of those began, in ms from the start of the check. */
  overAt: number[];
  /** The engine's own count of long tasks and the longest, where it has one (Chromium). */
  engineLongTasks: { count: number; longestMs: number } | null;
  startupMs: number;
  perPasswordMs: number;
  workers: number;
  requests: number;
  peakKiB: number;
  beforeKiB: number;
  checked: number;
}
type Figures = Partial<Record<'withoutBreaches' | 'withBreaches', Phase>>;

/** When the gaps over 50 ms began, in seconds from the start: the first few. */
function startsOf(phase: Phase): string {
  if (phase.overAt.length === 0) return '–';
  const shown = phase.overAt.slice(0, 8).map((ms) => `${(ms / 1000).toFixed(1)} s`);
  return shown.join(', ') + (phase.overAt.length > 8 ? ', …' : '');
}

/** The engines' own long-task counts beside the page's, where they report them. */
function engineTasks(...phases: Phase[]): string {
  if (phases.every((phase) => !phase.engineLongTasks)) return '';
  const each = phases.map((phase) =>
    phase.engineLongTasks
      ? `${phase.engineLongTasks.count} (longest ${phase.engineLongTasks.longestMs.toFixed(0)} ms)`
      : '–',
  );
  return `; as the engine reports them ${each.join(' / ')}`;
}

function report(
  count: number,
  figures: Record<(typeof ENGINES)[number], Figures>,
  floorMs: number | null,
) {
  console.log(
    `\nhealth check of ${count} logins, ${PASSWORDS} passwords` +
      `${EARLY ? ', workers started ahead' : ''}; one run each; app / Chromium`,
  );
  for (const [key, label] of [
    ['withoutBreaches', 'without breaches'],
    ['withBreaches', 'with breaches'],
  ] as const) {
    const [app, chromium] = ENGINES.map((engine) => figures[engine][key]);
    if (!app || !chromium) continue;
    const ratio = (a: number, b: number) => (a / b).toFixed(2);
    console.log(
      `${label} (${app.requests} range requests):\n` +
        `  total ${app.ms.toFixed(0)} / ${chromium.ms.toFixed(0)} ms (x${ratio(app.ms, chromium.ms)})\n` +
        `  longest task ${app.longestMs.toFixed(0)} / ${chromium.longestMs.toFixed(0)} ms\n` +
        `  tasks over 50 ms ${app.overLongTaskMs} / ${chromium.overLongTaskMs}` +
        `${engineTasks(app, chromium)}\n` +
        `  they began at ${startsOf(app)} / ${startsOf(chromium)}\n` +
        `  slowest worker's first answer ${app.startupMs.toFixed(0)} / ` +
        `${chromium.startupMs.toFixed(0)} ms (${app.workers} / ${chromium.workers} workers)\n` +
        `  per password on a worker, later batches (median) ${app.perPasswordMs.toFixed(2)} / ` +
        `${chromium.perPasswordMs.toFixed(2)} ms\n` +
        `  peak PSS, in a second run ${(app.peakKiB / MIB).toFixed(0)} / ${(chromium.peakKiB / MIB).toFixed(0)} MiB ` +
        `(x${ratio(app.peakKiB, chromium.peakKiB)})`,
    );
    if (key === 'withBreaches' && floorMs !== null)
      console.log(
        `  the same requests alone, from Node, ${rangeRequestsAtOnce} at a time: ${floorMs} ms ` +
          `(app x${ratio(app.ms, floorMs)}, Chromium x${ratio(chromium.ms, floorMs)})`,
      );
  }
}

const work = mkdtempSync(join(tmpdir(), 'health-bench-'));
const service = await createService({ db: ':memory:', port: 0, pages: join(ROOT, 'dist') });
try {
  buildBenchPage(import.meta.dirname, join(work, 'page'));
  for (const count of SIZES) {
    const job = JSON.stringify({
      bundle: join(work, 'page', 'page.js'),
      service: service.url,
      count,
      passwords: PASSWORDS,
      phases: PHASES,
      early: EARLY,
      worker: builtWorker('strengthWorker'),
    });
    const figures = {} as Record<(typeof ENGINES)[number], Figures>;
    for (const engine of ENGINES) {
      console.log(`measuring ${count} logins in ${engine}…`);
      const answer = await output(
        'python3',
        [join(import.meta.dirname, 'measure.py'), engine],
        job,
        'live',
      );
      figures[engine] = JSON.parse(answer) as Figures;
      for (const phase of Object.values(figures[engine]))
        if (phase.checked !== count)
          throw new Error(`${engine} checked ${phase.checked} of ${count} logins`);
    }
    // The requests' own floor: the service and the loopback, without a page.
    const requests = figures.app.withBreaches?.requests;
    const floorMs = requests
      ? Number(
          await output(
            'npx',
            ['tsx', join(import.meta.dirname, 'rangeFloor.ts')],
            JSON.stringify({ range: service.url, requests }),
          ),
        )
      : null;
    report(count, figures, floorMs);
  }
} finally {
  await service.close();
  rmSync(work, { recursive: true, force: true });
}
