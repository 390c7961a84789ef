// The page side of the web view mode: the same PDF files as the Node mode,
// written and timed in the app's own page.
import { kitPdfs } from '../../web/kits/pdf';
import type { PrintableKit } from '../../web/kits/printable';

/** Per run, milliseconds per file; and the sizes of the last run's files. */
function run(job: { kit: PrintableKit; origin: string; runs: number }) {
  const times: number[] = [];
  let sizes: number[] = [];
  for (let i = 0; i < job.runs; i++) {
    const start = performance.now();
    const files = kitPdfs(job.kit, job.origin);
    times.push((performance.now() - start) / files.length);
    sizes = files.map((file) => file.bytes.length);
  }
  return { times, sizes };
}

(globalThis as { kitPdfBench?: unknown }).kitPdfBench = { run };
