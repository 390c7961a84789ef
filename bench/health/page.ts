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
import { scoreInWorkers } from '../../web/health/scoreInWorkers';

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

/** The largest gap between timer turns while `work` runs: the page's longest task. */
async function withLongestTask<T>(work: () => Promise<T>) {
  let last = performance.now();
  let longest = 0;
  let running = true;
  const tick = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (running) setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  const start = performance.now();
  const value = await work();
  const ms = performance.now() - start;
  running = false;
  tick();
  return { value, ms, longestMs: longest };
}

globalThis.healthBench = {
  async run({
    count,
    passwords,
    range,
    worker,
  }: {
    count: number;
    passwords: 'random' | 'common';
    range: string | null;
    worker: string;
  }) {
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
    const scoreAll = scoreInWorkers({
      makeWorker: () => new Worker(worker, { type: 'module', name: 'strength' }),
    });
    // The vault's rows exist before the check, as on the screen.
    const logins = rows(count, passwords);
    const { value, ms, longestMs } = await withLongestTask(() =>
      checkHealth(logins, { scoreAll, pwned, totpSites: sites }),
    );
    return { ms, longestMs, requests, checked: value.checked, counts: value.counts };
  },
};
