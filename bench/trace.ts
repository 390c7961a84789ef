// A performance trace of part of a benchmark in Chromium, for finding where a
// frame's time goes after the script (style, layout, paint, raster):
// BENCH_TRACE=<file> writes it (open it in Chromium's developer tools, or sum
// it per user timing mark with `npx tsx bench/traceTop.ts <file>`).
import type { Browser, Page } from 'playwright-core';

/** The timeline's categories, with the page's own marks and the raster threads. */
const CATEGORIES = [
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'disabled-by-default-devtools.timeline.frame',
  'blink.user_timing',
  'disabled-by-default-v8.cpu_profiler',
  'cc',
  'viz',
  'blink',
  'loading',
];

/** Runs `work` on `page`, traced into the file BENCH_TRACE names when it is set. */
export async function traced<T>(browser: Browser, page: Page, work: () => Promise<T>): Promise<T> {
  const file = process.env.BENCH_TRACE;
  if (!file) return work();
  await browser.startTracing(page, { path: file, categories: CATEGORIES });
  try {
    return await work();
  } finally {
    await browser.stopTracing();
    console.log(`Chromium's trace: ${file}`);
  }
}
