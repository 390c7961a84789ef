// Search as a user types, the same in Node and in the app's page: the view's
// items are asked first, as a screen does once a sync has ended, then each
// query of the sequence is one keystroke.
import type { VaultClient } from '../../web/core/vault';

export const QUERIES = [
  'b',
  'ba',
  'ban',
  'bank',
  'bank 7',
  'm',
  'ma',
  'mai',
  'mail',
  'ann',
  'example.org',
  'zzz',
];

export interface Typing {
  /** The first use of the view's items after the sync, ms. */
  view: number;
  /** The first keystroke after the sync, ms. */
  first: number;
  /** Every later keystroke, ms. */
  keystrokes: number[];
  shown: number;
  found: number;
}

/** Types the query sequence `passes` times over a freshly synchronised client. */
export function typeQueries(client: Pick<VaultClient, 'items' | 'search'>, passes: number): Typing {
  const asked = performance.now();
  const shown = client.items().length;
  const view = performance.now() - asked;
  let first = 0;
  let found = 0;
  const keystrokes: number[] = [];
  for (let pass = 0; pass < passes; pass++) {
    for (const [index, query] of QUERIES.entries()) {
      const typed = performance.now();
      found += client.search(query).length;
      const took = performance.now() - typed;
      if (pass === 0 && index === 0) first = took;
      else keystrokes.push(took);
    }
  }
  return { view, first, keystrokes, shown, found };
}
