// The page side of the health benchmark: the check over synthetic logins as
// the screen runs it (estimates on the built app's strength workers, range
// requests answered whole through the bridge where there is one), timed in the
// page, with the longest stretch the page could not answer.
import {
  checkHealth,
  createBreachCheck,
  totpSiteIndex,
  type HealthRow,
} from '../../web/core/health';
import { totpSites } from '../../web/health/totpSites';
import {
  scoreInWorkers,
  workerCount,
  type StrengthWorkerLike,
} from '../../web/health/scoreInWorkers';
import { stopHostScene } from '../hostScene';

declare global {
  var healthBench: unknown;
}

const words = ['alpha', 'bank', 'cloud', 'delta', 'email', 'forum', 'games', 'hosting'];
const listed = ['github.com', 'dropbox.com', 'reddit.com', 'example.org'];
const printable = Array.from({ length: 94 }, (_, i) => String.fromCharCode(33 + i)).join('');

/** The same 20 random printable characters for the same `n` (an xorshift of it). */
function randomPassword(n: number): string {
  let state = (n + 1) * 0x9e3779b1;
  return Array.from({ length: 20 }, () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return printable[(state >>> 0) % printable.length];
  }).join('');
}

/** Every tenth password reused; the rest random (`random`) or of a common shape (`common`). */
function rows(count: number, passwords: 'random' | 'common'): HealthRow[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `item-${i}`,
    value: {
      type: 'login',
      fields: {
        password:
          i % 10 === 0
            ? 'Summer2024!'
            : passwords === 'random'
              ? randomPassword(i)
              : `${words[i % 8]}-${i}-pw`,
      },
      uris: [{ uri: `https://www.${listed[i % listed.length]}/login`, match: 'domain' }],
    } as HealthRow['value'],
  }));
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[sorted.length >> 1]! : 0;
}

/** A stretch the page could not answer for longer than this counts as a long task. */
const longTaskMs = 50;

/**
 * The gaps between timer turns while `work` runs: the longest (the page's longest task)
 * and how many were over `longTaskMs`, with when each began. Where the engine reports long tasks itself
 * (Chromium), their count and the longest of them too, as a check on the gaps.
 */
async function withLongestTask<T>(work: () => Promise<T>) {
  let last = performance.now();
  let longest = 0;
  const overAt: number[] = [];
  let running = true;
  const tick = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    if (now - last > longTaskMs) overAt.push(Math.round(last - start));
    last = now;
    if (running) setTimeout(tick, 0);
  };
  const reported: number[] = [];
  const observer = PerformanceObserver.supportedEntryTypes.includes('longtask')
    ? new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) reported.push(entry.duration);
      })
    : null;
  observer?.observe({ type: 'longtask' });
  const start = performance.now();
  setTimeout(tick, 0);
  const value = await work();
  const ms = performance.now() - start;
  running = false;
  tick();
  if (observer) {
    for (const entry of observer.takeRecords()) reported.push(entry.duration);
    observer.disconnect();
  }
  const engineLongTasks = observer
    ? { count: reported.length, longestMs: Math.max(0, ...reported) }
    : null;
  return {
    value,
    ms,
    longestMs: longest,
    overLongTaskMs: overAt.length,
    overAt,
    engineLongTasks,
  };
}

globalThis.healthBench = {
  async run({
    count,
    passwords,
    range,
    worker,
    early,
  }: {
    count: number;
    passwords: 'random' | 'common';
    range: string | null;
    worker: string;
    early: boolean;
  }) {
    await stopHostScene();
    const host = (
      globalThis as { __tessalockHost?: { fetch: typeof fetch; fetchWhole?: typeof fetch } }
    ).__tessalockHost;
    const shellFetch = host ? (host.fetchWhole ?? host.fetch) : undefined;
    let requests = 0;
    const pwned = range
      ? createBreachCheck({
          fetch: (input, init) => {
            requests += 1;
            return (shellFetch ?? fetch)(input, init);
          },
          base: range,
        })
      : undefined;
    const sites = totpSiteIndex(totpSites);
    // Each worker's start-up: from its creation to its first answer (its first batch
    // included); then the time a batch takes there and back, for each of its passwords.
    const startups: number[] = [];
    const perPassword: number[] = [];
    const makeWorker = (): StrengthWorkerLike => {
      const created = performance.now();
      const started = new Worker(worker, { type: 'module', name: 'strength' });
      let answered = false;
      let sent = { at: created, count: 0 };
      started.addEventListener('message', () => {
        const now = performance.now();
        if (answered) perPassword.push((now - sent.at) / sent.count);
        else startups.push(now - created);
        answered = true;
      });
      return {
        postMessage(message) {
          if (message !== 'warm') sent = { at: performance.now(), count: message.length };
          started.postMessage(message);
        },
        terminate: () => started.terminate(),
        addEventListener: (type, listener) => started.addEventListener(type, listener),
      };
    };
    // As the screen starts them when it opens, warmed: ready (an empty batch answered)
    // before the check.
    const ahead = early ? Array.from({ length: workerCount() }, makeWorker) : [];
    await Promise.all(
      ahead.map(
        (started) =>
          new Promise((ready) => {
            started.addEventListener('message', ready);
            started.postMessage('warm');
            started.postMessage([]);
          }),
      ),
    );
    const scoreAll = scoreInWorkers({
      makeWorker,
      early: early ? { take: () => ahead.splice(0), stop: () => undefined } : undefined,
    });
    // The vault's rows exist before the check, as on the screen.
    const logins = rows(count, passwords);
    const { value, ms, longestMs, overLongTaskMs, overAt, engineLongTasks } = await withLongestTask(
      () => checkHealth(logins, { scoreAll, pwned, totpSites: sites }),
    );
    return {
      ms,
      longestMs,
      overLongTaskMs,
      overAt,
      engineLongTasks,
      startupMs: Math.max(0, ...startups),
      perPasswordMs: median(perPassword),
      workers: startups.length,
      requests,
      checked: value.checked,
      counts: value.counts,
    };
  },
};
