// Benchmarks the desktop core's list request as the quick window sends it for
// each keystroke (search, summaries, order) at each size, beside the vault
// client's search alone over the same items. Node only; the reference service
// runs in-process on loopback.
import { performance } from 'node:perf_hooks';
import { encryptJson } from '../../web/core/crypto';
import { startTestService } from '../../service/testing/testService';
import { signedInCore } from '../../desktop/core/testing';
import { sized } from '../smoke';
import { median, percentile } from '../support';

const SIZES = process.env.BENCH_ITEMS
  ? [Number(process.env.BENCH_ITEMS)]
  : sized([10_000, 100_000], [50]);
const RUNS = Number(process.env.BENCH_RUNS ?? sized(20, 1));
const QUERIES = ['', 'b', 'ba', 'ban', 'bank', 'bank 7', 'm', 'ma', 'mai', 'mail', 'ann', 'zzz'];
const WORDS = ['Bank', 'Mail', 'Shop', 'Forum', 'Cloud', 'Travel', 'Games', 'News'];

const itemValue = (index: number) => {
  const word = WORDS[index % WORDS.length]!;
  return {
    v: 2,
    type: 'login',
    title: `${word} ${index}`,
    fields: { username: `ann.${index}@example.org`, password: `pw-${index}`, notes: '' },
    uris: [{ uri: `https://${word.toLowerCase()}${index}.example.com/login`, match: 'domain' }],
    favourite: false,
    custom: [],
    history: [],
    passkeys: [],
    attachments: [],
    updatedAt: new Date(Date.UTC(2030, 0, 1)).toISOString(),
  };
};

const figures = (times: number[]) =>
  `median ${median(times).toFixed(2)} ms, p99 ${percentile(times, 0.99).toFixed(2)} ms over ${times.length} keystrokes`;

const service = await startTestService();
try {
  const made = await signedInCore({ service });
  const { client } = await made.core.ensureOpen();
  const folderId = await client.ensureBaseList('Passwords');
  const folder = client.folders.find((candidate) => candidate.id === folderId)!;
  let seeded = 0;
  for (const size of SIZES) {
    let next = seeded;
    const worker = async () => {
      while (next < size) {
        const index = next++;
        const id = `item-${String(index).padStart(6, '0')}`;
        await made.account.app.put(`/api/items/${id}`, {
          folderId,
          ciphertext: await encryptJson(folder.key!, id, itemValue(index)),
          version: 0,
          keyVersion: 1,
        });
      }
    };
    await Promise.all(Array.from({ length: 32 }, worker));
    seeded = size;
    await made.core.handle({ type: 'sync' });
    console.log(`\nitems in the core: ${client.items().length}`);
    if (client.items().length !== size)
      throw new Error(`the core holds ${client.items().length} items, not ${size}`);

    // The first keystroke after a sync, as the quick window sends it.
    const typed = performance.now();
    await made.core.handle({ type: 'list', query: QUERIES[1], limit: 8 });
    console.log(`first list after a sync: ${(performance.now() - typed).toFixed(1)} ms`);

    for (const limit of [undefined, 8]) {
      const keystrokes: number[] = [];
      let listed = 0;
      for (let run = 0; run < RUNS; run++) {
        for (const query of QUERIES) {
          const typed = performance.now();
          const reply = await made.core.handle({ type: 'list', query, limit });
          keystrokes.push(performance.now() - typed);
          if (reply.ok) listed += (reply.value as { items: unknown[] }).items.length;
        }
      }
      const answer =
        limit === undefined ? 'every match' : `the first ${limit}, as the quick window asks`;
      console.log(
        `list per keystroke over ${size} items (answer: ${answer}): ${figures(keystrokes)} (${listed} entries); a frame is 16 ms`,
      );
    }
    // Beside it, the search the list is made from, alone.
    const searches: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      for (const query of QUERIES) {
        const typed = performance.now();
        client.search(query);
        searches.push(performance.now() - typed);
      }
    }
    console.log(`client.search alone over ${size} items: ${figures(searches)}`);
  }
} finally {
  await service.close();
}
