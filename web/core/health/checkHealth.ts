import { yieldToPage } from '../slices';
import { itemUris } from '../items';
import { isWebUrl, parseUrl, registrableDomain } from '../urls';
import { rangeRequestsAtOnce, type BreachCheck } from './breachCheck';
import type { TotpSiteIndex } from './totpSiteIndex';
import type { HealthCounts, HealthReport, ItemHealth } from './types';

/** Below this estimate a password counts as weak. */
export const weakScore = 3;
/** How long the check works on the page before it lets the page run its other work. */
export const sliceMs = 8;

/** What the check reads of a row. */
export interface HealthRow {
  id: string;
  value: { type: string; fields: Record<string, string>; totp?: string };
}

/**
 * Estimates many passwords, each once, calling `scored` with each one's
 * index and score as it comes (in any order); resolves when all are in.
 */
export type ScoreAll = (
  passwords: readonly string[],
  scored: (index: number, score: number) => void,
) => Promise<void>;

export interface CheckHealthOptions {
  /** Estimates one password on the page; used when `scoreAll` is not given. */
  strength?: (password: string) => { score: number };
  /** Estimates the distinct passwords elsewhere, such as on workers. */
  scoreAll?: ScoreAll;
  /** The breach check; without it breaches are not looked for. */
  pwned?: BreachCheck | undefined;
  totpSites: TotpSiteIndex;
  /** The policy's shortest allowed password. */
  minLength?: number;
  onProgress?: (done: number, total: number) => void;
}

/** Resolves at once while the current slice of work lasts, else after a yield to the page. */
function slicer(): () => Promise<void> | undefined {
  let since = performance.now();
  return () => {
    if (performance.now() - since < sliceMs) return undefined;
    return yieldToPage().then(() => {
      since = performance.now();
    });
  };
}

/** `strength` over every password in turn, on the page, in short slices. */
export function scoreEach(strength: (password: string) => { score: number }): ScoreAll {
  return async (passwords, scored) => {
    const pause = slicer();
    for (const [index, password] of passwords.entries()) {
      scored(index, strength(password).score);
      await pause();
    }
  };
}

function siteFor(value: HealthRow['value'], sites: TotpSiteIndex): ItemHealth['missing2fa'] {
  if (value.totp) return null;
  for (const entry of itemUris(value)) {
    if (entry.match === 'never' || entry.match === 'regex') continue;
    const url = parseUrl(entry.uri);
    if (!url || !isWebUrl(url) || !url.hostname) continue;
    const site = sites.get(registrableDomain(url.hostname));
    if (site) return { name: site.name, doc: site.doc ?? null };
  }
  return null;
}

export function healthCounts(items: Record<string, ItemHealth>): HealthCounts {
  const counts = { weak: 0, reused: 0, breached: 0, missing2fa: 0 };
  for (const health of Object.values(items)) {
    if (health.weak) counts.weak += 1;
    if (health.reusedWith.length > 0) counts.reused += 1;
    if ((health.breaches ?? 0) > 0) counts.breached += 1;
    if (health.missing2fa) counts.missing2fa += 1;
  }
  return counts;
}

/**
 * Asks about every password, a few at a time once the first answer is in,
 * and stops sending after a failure (the answer is false then).
 */
async function lookUpBreaches(
  passwords: readonly string[],
  pwned: BreachCheck,
  answered: (index: number, breaches: number) => void,
  stopped: () => boolean,
): Promise<boolean> {
  let next = 0;
  let failed = false;
  const ask = async () => {
    const index = next++;
    try {
      answered(index, await pwned(passwords[index]!));
    } catch {
      failed = true;
    }
  };
  const lane = async () => {
    while (!failed && !stopped() && next < passwords.length) await ask();
  };
  // The first alone: a service that fails is asked once.
  if (passwords.length > 0) await ask();
  await Promise.all(Array.from({ length: rangeRequestsAtOnce }, lane));
  return !failed;
}

/**
 * Looks at every sign-in among the rows: strength, reuse, breaches and sites
 * that offer one-time codes. Each distinct password is estimated and looked
 * up once. A breach service failure stops the breach check and hides what it
 * had found, as a partial answer would mislead.
 */
export async function checkHealth(
  rows: readonly HealthRow[],
  { strength, scoreAll, pwned, totpSites, minLength = 0, onProgress }: CheckHealthOptions,
): Promise<HealthReport> {
  const pause = slicer();
  const logins = rows.filter((row) => row.value.type === 'login');
  const total = logins.length;
  const items: Record<string, ItemHealth> = {};
  const groups = new Map<string, string[]>();
  let done = 0;
  for (const row of logins) {
    const password = row.value.fields.password ?? '';
    items[row.id] = {
      weak: false,
      score: null,
      reusedWith: [],
      breaches: null,
      missing2fa: siteFor(row.value, totpSites),
    };
    if (!password) done += 1;
    else {
      const group = groups.get(password);
      if (group) group.push(row.id);
      else groups.set(password, [row.id]);
    }
    await pause();
  }
  onProgress?.(done, total);

  // A sign-in is done once its password's score and, when asked, breaches are in.
  const passwords = [...groups.keys()];
  const parts = new Uint8Array(passwords.length);
  const needed = pwned ? 2 : 1;
  const partIn = (index: number) => {
    parts[index]! += 1;
    if (parts[index] !== needed) return;
    done += groups.get(passwords[index]!)!.length;
    onProgress?.(done, total);
  };
  const scores = new Array<number>(passwords.length);
  const breaches = new Array<number | undefined>(passwords.length);
  const estimate = scoreAll ?? scoreEach(strength ?? (() => ({ score: 0 })));
  let estimateFailed = false;
  const estimating = estimate(passwords, (index, score) => {
    scores[index] = score;
    partIn(index);
  }).catch((error: unknown) => {
    estimateFailed = true;
    throw error;
  });
  const breachesOk = pwned
    ? lookUpBreaches(
        passwords,
        pwned,
        (index, count) => {
          breaches[index] = count;
          partIn(index);
        },
        () => estimateFailed,
      )
    : Promise.resolve(false);
  const [, breachOk] = await Promise.all([estimating, breachesOk]);
  const breachError = !!pwned && !breachOk;
  if (breachError) {
    // What is left counts as done without its breaches.
    for (const index of passwords.keys()) if (breaches[index] === undefined) partIn(index);
  }

  const indexOf = new Map(passwords.map((password, index) => [password, index]));
  for (const row of logins) {
    const password = row.value.fields.password ?? '';
    if (!password) continue;
    const index = indexOf.get(password)!;
    const health = items[row.id]!;
    health.score = scores[index]!;
    health.weak = health.score < weakScore || password.length < minLength;
    health.reusedWith = groups.get(password)!.filter((id) => id !== row.id);
    if (pwned && !breachError) health.breaches = breaches[index]!;
    await pause();
  }
  return {
    items,
    counts: healthCounts(items),
    checked: total,
    breachChecked: !!pwned && !breachError,
    breachError,
  };
}
