// Where a Chromium trace (BENCH_TRACE) spends its time between the page's user
// timing marks: for each mark, the renderer main thread's own time by event
// (script, style with the elements it recalculated, layout with the objects it
// laid out, paint and the rest) and the raster threads' total:
// `npx tsx bench/traceTop.ts <file> [mark prefix] [count]`.
import { readFileSync } from 'node:fs';

interface TraceEvent {
  name: string;
  cat: string;
  ph: string;
  ts: number;
  dur?: number;
  pid: number;
  tid: number;
  args?: Record<string, unknown> & { name?: string; data?: Record<string, unknown> };
}

const [file, prefix = 'key ', count = '12'] = process.argv.slice(2);
if (!file) throw new Error('usage: traceTop.ts <trace> [mark prefix] [count]');
const parsed = JSON.parse(readFileSync(file, 'utf8')) as
  TraceEvent[] | { traceEvents: TraceEvent[] };
const events = Array.isArray(parsed) ? parsed : parsed.traceEvents;

const threadNames = new Map<string, string>();
for (const event of events)
  if (event.ph === 'M' && event.name === 'thread_name')
    threadNames.set(`${event.pid}:${event.tid}`, String(event.args?.name));
const threadOf = (event: TraceEvent) => threadNames.get(`${event.pid}:${event.tid}`) ?? '';

const marks = events
  .filter((event) => event.cat.includes('blink.user_timing') && event.name.startsWith(prefix))
  .sort((a, b) => a.ts - b.ts);
if (marks.length === 0) throw new Error(`no marks starting with "${prefix}"`);
const main = marks[0]!;
const onMain = (event: TraceEvent) => event.pid === main.pid && event.tid === main.tid;
const timed = events
  .filter((event) => event.ph === 'X' && event.dur !== undefined)
  .sort((a, b) => a.ts - b.ts || b.dur! - a.dur!);

// The script's samples (the trace's CPU profile), with the function each was taken in.
interface ProfileNode {
  id: number;
  parent?: number;
  callFrame: { functionName: string; url?: string; lineNumber?: number };
}
const functions = new Map<number, string>();
const samples: { ts: number; node: number }[] = [];
{
  // Each profile (one per thread of script) has its id; its chunks carry times as deltas.
  const at = new Map<string, number>();
  const mainProfiles = new Set<string>();
  for (const event of events as (TraceEvent & { id?: string })[]) {
    if (event.name === 'Profile' && event.pid === main.pid && event.tid === main.tid) {
      mainProfiles.add(String(event.id));
      at.set(String(event.id), Number((event.args?.data as { startTime?: number }).startTime));
    }
  }
  for (const event of events as (TraceEvent & { id?: string })[]) {
    if (event.name !== 'ProfileChunk' || !mainProfiles.has(String(event.id))) continue;
    const data = event.args?.data as {
      cpuProfile?: { nodes?: ProfileNode[]; samples?: number[] };
      timeDeltas?: number[];
    };
    for (const node of data.cpuProfile?.nodes ?? []) {
      const frame = node.callFrame;
      functions.set(
        node.id,
        `${frame.functionName || '(anonymous)'} ${(frame.url ?? '').split('/').pop()}:${(frame.lineNumber ?? -1) + 1}`,
      );
    }
    let ts = at.get(String(event.id))!;
    (data.cpuProfile?.samples ?? []).forEach((node, index) => {
      ts += data.timeDeltas?.[index] ?? 0;
      samples.push({ ts, node });
    });
    at.set(String(event.id), ts);
  }
  samples.sort((a, b) => a.ts - b.ts);
}

const detail = (event: TraceEvent): string => {
  const data = event.args?.data ?? (event.args as Record<string, unknown> | undefined);
  if (event.name === 'UpdateLayoutTree')
    return `${String((event.args as { elementCount?: number }).elementCount ?? data?.elementCount ?? '?')} elements`;
  if (event.name === 'Layout') {
    const begin = (event.args as { beginData?: { dirtyObjects?: number; totalObjects?: number } })
      .beginData;
    return begin ? `${begin.dirtyObjects}/${begin.totalObjects} objects` : '';
  }
  return '';
};

for (const [at, mark] of marks.entries()) {
  const end = marks[at + 1]?.ts ?? Infinity;
  const inside = timed.filter((event) => event.ts >= mark.ts && event.ts < end);
  // Own time on the main thread: each event less the events nested in it.
  const own = new Map<string, { ms: number; count: number; details: Set<string> }>();
  const stack: TraceEvent[] = [];
  const ownOf = new Map<TraceEvent, number>();
  for (const event of inside.filter(onMain)) {
    while (stack.length && stack.at(-1)!.ts + stack.at(-1)!.dur! <= event.ts) stack.pop();
    const parent = stack.at(-1);
    if (parent) ownOf.set(parent, (ownOf.get(parent) ?? parent.dur!) - event.dur!);
    ownOf.set(event, ownOf.get(event) ?? event.dur!);
    stack.push(event);
  }
  for (const [event, micros] of ownOf) {
    const entry = own.get(event.name) ?? { ms: 0, count: 0, details: new Set<string>() };
    entry.ms += micros / 1000;
    entry.count += 1;
    const told = detail(event);
    if (told) entry.details.add(told);
    own.set(event.name, entry);
  }
  const tasks = inside.filter((event) => onMain(event) && event.name === 'RunTask');
  const longest = Math.max(0, ...tasks.map((task) => task.dur! / 1000));
  const raster = inside
    .filter((event) => /Raster|Compositor/.test(threadOf(event)) && event.name === 'RasterTask')
    .reduce((sum, event) => sum + event.dur! / 1000, 0);
  console.log(
    `\n${mark.name}: longest main-thread task ${longest.toFixed(1)} ms, raster tasks ${raster.toFixed(1)} ms`,
  );
  const script = new Map<string, number>();
  const within = samples.filter((sample) => sample.ts >= mark.ts && sample.ts < end);
  within.forEach((sample, at) => {
    const next = within[at + 1]?.ts ?? sample.ts;
    const name = functions.get(sample.node) ?? String(sample.node);
    if (/^\((idle|program|root)\)/.test(name)) return;
    script.set(name, (script.get(name) ?? 0) + (next - sample.ts) / 1000);
  });
  const scripts = [...script].sort((a, b) => b[1] - a[1]).slice(0, 8);
  if (scripts.length)
    console.log(
      `  script samples: ${scripts.map(([name, ms]) => `${name} ${ms.toFixed(1)}`).join('; ')}`,
    );
  for (const [name, entry] of [...own].sort((a, b) => b[1].ms - a[1].ms).slice(0, Number(count)))
    console.log(
      `${entry.ms.toFixed(1).padStart(8)} ms ${String(entry.count).padStart(4)}x  ${name}  ${[...entry.details].slice(0, 4).join(', ')}`,
    );
}
