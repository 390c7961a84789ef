// Benchmarks the desktop core's list request as the quick window sends it for
// each keystroke: search, summaries and sort over many items. Node only; the
// reference service runs in-process on loopback.
import { performance } from 'node:perf_hooks';
import { encryptJson } from '../../web/core/crypto';
import { startTestService } from '../../service/testing/testService';
import { signedInCore } from '../../desktop/core/testing';
import { sized } from '../smoke';

const ITEMS = Number(process.env.BENCH_ITEMS ?? sized(10_000, 50));
const RUNS = Number(process.env.BENCH_RUNS ?? sized(20, 1));
const QUERIES = ['', 'b', 'ba', 'ban', 'bank', 'bank 7', 'm', 'ma', 'mai', 'mail', 'ann', 'zzz'];
const WORDS = ['Bank', 'Mail', 'Shop', 'Forum', 'Cloud', 'Travel', 'Games', 'News'];

const percentile = (values: number[], share: number): number => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))]!;
};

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

const service = await startTestService();
try {
  const made = await signedInCore({ service });
  const { client } = await made.core.ensureOpen();
  const folderId = await client.ensureBaseList('Passwords');
  const folder = client.folders.find((candidate) => candidate.id === folderId)!;
  let next = 0;
  const worker = async () => {
    while (next < ITEMS) {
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
  await made.core.handle({ type: 'sync' });
  console.log(`items in the core: ${client.items().length}`);
  if (client.items().length !== ITEMS)
    throw new Error(`the core holds ${client.items().length} items, not ${ITEMS}`);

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
      `list per keystroke over ${ITEMS} items (search, summaries, sort; answer: ${answer}): median ${percentile(keystrokes, 0.5).toFixed(2)} ms, p99 ${percentile(keystrokes, 0.99).toFixed(2)} ms over ${keystrokes.length} keystrokes (${listed} entries); a frame is 16 ms`,
    );
  }
} finally {
  await service.close();
}
