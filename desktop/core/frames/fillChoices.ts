// The remembered fill choice of each host, kept in the sealed preferences.
import { ApiError } from '../../../web/core/api';
import { fetchPrefs, isUnreadablePrefs, type FillChoice } from '../../../web/core/prefs';
import { dayMs } from '../state';
import type { OpenContext } from '../session';

export type FillUpdate = (current: FillChoice | undefined) => FillChoice | undefined;

/** Changes one host's choice, one change at a time; a repeat of a fresh choice writes nothing. */
export function fillChoices(now: () => number) {
  let tail: Promise<unknown> = Promise.resolve();

  async function change(open: OpenContext, host: string, update: FillUpdate) {
    const prefs = await fetchPrefs(open.http, open.keys.vmk);
    if (isUnreadablePrefs(prefs)) throw new ApiError(409, 'prefs_unreadable');
    const fill = { ...(prefs.fill ?? {}) };
    const current = fill[host];
    const next = update(current);
    if (!current && !next) return current;
    if (
      current &&
      next &&
      next.id === current.id &&
      next.auto === current.auto &&
      now() - current.t < dayMs
    )
      return current;
    if (next) fill[host] = { id: next.id, auto: next.auto, t: now() };
    else delete fill[host];
    await open.client.savePrefs({ v: 1, units: prefs.units, fill });
    return fill[host];
  }

  return {
    /** rememberFill(host, update): runs after every earlier change has ended. */
    rememberFill(open: OpenContext, host: string, update: FillUpdate) {
      const run = tail.then(
        () => change(open, host.toLowerCase(), update),
        () => change(open, host.toLowerCase(), update),
      );
      tail = run.catch(() => undefined);
      return run;
    },
    /** The host's choice as the unit locks last saw the preferences. */
    choiceOf(open: OpenContext, host: string): FillChoice | undefined {
      return open.client.locks.prefs.fill?.[host.toLowerCase()];
    },
  };
}

export type FillChoices = ReturnType<typeof fillChoices>;
