// The parts of a first synchronisation, each timed alone, in whichever engine
// runs this: fetching and parsing the answer, storing it in a fresh encrypted
// cache, and decrypting the view from that cache.
import type { ServiceClient } from '../../web/core/api';
import { memoryStore, openCache } from '../../web/core/cache';
import type { BoxKeyPair, Bytes } from '../../web/core/crypto';
import { applySync } from '../../web/core/sync';
import { decryptRecords, loadRecords } from '../../web/core/vault';

export interface Phases {
  fetch: number;
  cache: number;
  view: number;
}

export async function firstSyncPhases(
  http: ServiceClient,
  keys: { vmk: Bytes; keyPair: BoxKeyPair },
): Promise<Phases> {
  const cache = await openCache(memoryStore(), keys.vmk);
  const fetching = performance.now();
  const answer = await http.get('/api/sync?since=0');
  const storing = performance.now();
  await applySync(cache, answer);
  const decrypting = performance.now();
  await decryptRecords(await loadRecords(cache), { ...keys, vaultKeys: new Map() });
  const done = performance.now();
  return { fetch: storing - fetching, cache: decrypting - storing, view: done - decrypting };
}

/** The phases as one line of a report. */
export const phasesLine = ({ fetch, cache, view }: Phases): string =>
  `fetching and parsing the answer ${fetch.toFixed(0)} ms, storing it in the encrypted cache ${cache.toFixed(0)} ms, decrypting the view ${view.toFixed(0)} ms`;
