// A CPU profile of part of a benchmark in Chromium, for finding where the time
// goes: BENCH_PROFILE=<file> writes it (open it in Chromium's developer tools,
// or sum it with `npx tsx bench/profileTop.ts <file>`).
import { writeFileSync } from 'node:fs';
import type { Page } from 'playwright-core';

/** Runs `work` on `page`, recorded into the file BENCH_PROFILE names when it is set. */
export async function profiled<T>(page: Page, work: () => Promise<T>): Promise<T> {
  const file = process.env.BENCH_PROFILE;
  if (!file) return work();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  try {
    return await work();
  } finally {
    const { profile } = await cdp.send('Profiler.stop');
    writeFileSync(file, JSON.stringify(profile));
    console.log(`Chromium's CPU profile: ${file}`);
  }
}
