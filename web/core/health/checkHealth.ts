import { itemUris } from '../items';
import { isWebUrl, parseUrl, registrableDomain } from '../urls';
import type { BreachCheck } from './breachCheck';
import type { TotpSiteIndex } from './totpSiteIndex';
import type { HealthCounts, HealthReport, ItemHealth } from './types';

/** Below this estimate a password counts as weak. */
export const weakScore = 3;
/** How many sign-ins are looked at between two yields to the page. */
export const yieldEvery = 25;

/** What the check reads of a row. */
export interface HealthRow {
  id: string;
  value: { type: string; fields: Record<string, string>; totp?: string };
}

export interface CheckHealthOptions {
  strength: (password: string) => { score: number };
  /** The breach check; without it breaches are not looked for. */
  pwned?: BreachCheck | undefined;
  totpSites: TotpSiteIndex;
  /** The policy's shortest allowed password. */
  minLength?: number;
  onProgress?: (done: number, total: number) => void;
}

/** Lets the page run its other work: a message, unlike a timer, is not held back. */
export function yieldToPage(): Promise<void> {
  if (typeof MessageChannel === 'undefined') return new Promise((done) => setTimeout(done, 0));
  return new Promise((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      done();
    };
    channel.port2.postMessage(null);
  });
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
 * Looks at every sign-in among the rows: strength, reuse, breaches and sites
 * that offer one-time codes. A breach service failure stops the breach check
 * and hides what it had found, as a partial answer would mislead.
 */
export async function checkHealth(
  rows: readonly HealthRow[],
  { strength, pwned, totpSites, minLength = 0, onProgress }: CheckHealthOptions,
): Promise<HealthReport> {
  const logins = rows.filter((row) => row.value.type === 'login');
  const groups = new Map<string, string[]>();
  for (const row of logins) {
    const password = row.value.fields.password ?? '';
    if (!password) continue;
    const group = groups.get(password);
    if (group) group.push(row.id);
    else groups.set(password, [row.id]);
  }

  const items: Record<string, ItemHealth> = {};
  let breachError = false;
  for (const [index, row] of logins.entries()) {
    const password = row.value.fields.password ?? '';
    const health: ItemHealth = {
      weak: false,
      score: null,
      reusedWith: [],
      breaches: null,
      missing2fa: siteFor(row.value, totpSites),
    };
    if (password) {
      const score = strength(password).score;
      health.score = score;
      health.weak = score < weakScore || password.length < minLength;
      health.reusedWith = groups.get(password)!.filter((id) => id !== row.id);
      if (pwned && !breachError) {
        try {
          health.breaches = await pwned(password);
        } catch {
          breachError = true;
        }
      }
    }
    items[row.id] = health;
    onProgress?.(index + 1, logins.length);
    if ((index + 1) % yieldEvery === 0) await yieldToPage();
  }
  if (breachError) for (const health of Object.values(items)) health.breaches = null;
  return {
    items,
    counts: healthCounts(items),
    checked: logins.length,
    breachChecked: !!pwned && !breachError,
    breachError,
  };
}
