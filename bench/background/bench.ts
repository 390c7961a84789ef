// The sign-in page's background scene at 1180 × 760: animation frames per second
// and CPU use, in the app's web view under Xvfb and in headless Chromium, in
// full mode, lite mode, with reduced motion and (app only) with the window hidden.
// Both engines render WebGL in software here.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { createService } from '../../service/service';
import { sized } from '../smoke';
import { CHROMIUM_FLAGS, output, printRatioTable, ROOT } from '../support';

const SECONDS = Number(process.env.BENCH_SECONDS ?? sized(60, 1));
const MODES = ['full', 'lite', 'reduced', 'hidden'] as const;
type Mode = (typeof MODES)[number];
type Figures = Record<Mode, { fps: number; cpu: number }>;
const SETUP = readFileSync(join(import.meta.dirname, 'setup.js'), 'utf8');
const TICKS = 100;
/** How long the scene runs before it is measured. */
const SETTLE_MS = sized(6000, 500);

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

/** CPU seconds used so far by every Chromium process below this one (not other programs' ones). */
function chromiumCpu(): number {
  const processes = new Map<number, { parent: number; chromium: boolean; cpu: number }>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const command = readFileSync(`/proc/${name}/cmdline`, 'utf8');
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      processes.set(Number(name), {
        parent: Number(fields[1]),
        chromium: command.startsWith('/usr/lib/chromium/chromium'),
        cpu: (Number(fields[11]) + Number(fields[12])) / TICKS,
      });
    } catch {
      // gone meanwhile
    }
  }
  const below = (pid: number): boolean => {
    for (let at = processes.get(pid)?.parent; at !== undefined; at = processes.get(at)?.parent)
      if (at === process.pid) return true;
    return false;
  };
  let total = 0;
  for (const [pid, { chromium, cpu }] of processes) if (chromium && below(pid)) total += cpu;
  return total;
}

async function measureChromium(origin: string): Promise<Figures> {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [...CHROMIUM_FLAGS, '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
  const figures = { hidden: { fps: 0, cpu: 0 } } as Figures;
  try {
    for (const mode of MODES.filter((one) => one !== 'hidden')) {
      const page = await browser.newPage({ viewport: { width: 1180, height: 760 } });
      await page.addInitScript({ content: `(function () {\n${SETUP}\n}).call(null, '${mode}');` });
      await page.goto(`${origin}/login`);
      await page.locator('canvas.signin-background').waitFor();
      await sleep(SETTLE_MS);
      const read = () =>
        page.evaluate(
          () => (window as unknown as { __benchFrames: { count: number } }).__benchFrames.count,
        );
      const [frames, cpu, started] = [await read(), chromiumCpu(), performance.now()];
      await sleep(SECONDS * 1000);
      const taken = (performance.now() - started) / 1000;
      figures[mode] = {
        fps: ((await read()) - frames) / taken,
        cpu: (100 * (chromiumCpu() - cpu)) / taken,
      };
      console.log(`chromium ${mode}: ${JSON.stringify(figures[mode])}`);
      await page.close();
    }
  } finally {
    await browser.close();
  }
  return figures;
}

const service = await createService({ db: ':memory:', port: 0, pages: join(ROOT, 'dist-web') });
try {
  const job = JSON.stringify({ service: service.url, seconds: SECONDS });
  console.log(`measuring in the app (${SECONDS} s per mode)…`);
  const app = JSON.parse(
    await output('python3', [join(import.meta.dirname, 'measure_app.py')], job, 4000),
  ) as Figures;
  console.log(`app: ${JSON.stringify(app)}`);
  console.log('measuring in Chromium…');
  const browser = await measureChromium(service.url);
  console.log(
    `\nsign-in scene at 1180 × 760, ${SECONDS} s per mode; software WebGL in both (Xvfb/Mesa for the app, ` +
      'SwiftShader for Chromium); app CPU = its web process, Chromium CPU = all its processes; ' +
      'lite mode draws every other animation frame; Chromium has no hidden window',
  );
  printRatioTable(
    MODES.flatMap((mode) => [
      [`${mode}: animation frames`, (run: Figures) => run[mode].fps, '/s'],
      [`${mode}: CPU`, (run: Figures) => run[mode].cpu, '%'],
    ]) as [string, (run: Figures) => number, string][],
    app,
    browser,
    { label: 26, column: 12 },
  );
} finally {
  await service.close();
}
