// Benchmarks the vault client against the reference service: the first
// synchronisation and decryption of many items, then search as a user types.
import { performance } from 'node:perf_hooks';
import { createHttp, type ServiceClient } from '../../web/core/api';
import { memoryStore } from '../../web/core/cache';
import { createAccountKeys, encryptJson, sodium, type AccountSession } from '../../web/core/crypto';
import { randomNonce } from '../../web/core/crypto/random';
import { fastKdf, weak } from '../../web/core/crypto/testing';
import { createVaultClient } from '../../web/core/vault';
import { createService } from '../../service/service';
import { authenticatorCode, cookieJarFetch } from '../../service/testing/testService';

const ITEMS = Number(process.env.BENCH_ITEMS ?? 10_000);
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const QUERIES = [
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
const WORDS = ['Bank', 'Mail', 'Shop', 'Forum', 'Cloud', 'Travel', 'Games', 'News'];

const median = (values: number[]): number => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
};

async function signUp(base: string): Promise<{ http: ServiceClient; session: AccountSession }> {
  const http = createHttp({ base, fetch: cookieJarFetch().fetch });
  const { record, authKey, session } = await createAccountKeys('benchmark password', fastKdf, weak);
  const { totpSecret } = await http.post<{ totpSecret: string }>('/api/signup', {
    email: 'bench@example.com',
    authKey,
    record,
  });
  await http.post('/api/signup/totp', { code: authenticatorCode(totpSecret, Date.now()) });
  return { http, session };
}

function itemValue(index: number) {
  const word = WORDS[index % WORDS.length]!;
  return {
    v: 2,
    type: 'login',
    title: `${word} ${index}`,
    fields: {
      username: `ann.${index}@example.org`,
      password: `pw-${index}-${Math.random().toString(36).slice(2)}`,
      notes: '',
    },
    uris: [{ uri: `https://${word.toLowerCase()}${index}.example.com/login`, match: 'domain' }],
    favourite: index % 50 === 0,
    custom: [],
    history: [],
    passkeys: [],
    attachments: [],
    updatedAt: new Date(Date.UTC(2030, 0, 1)).toISOString(),
  };
}

/** Writes the items straight to the service, many requests at a time. */
async function seed(http: ServiceClient, folder: { id: string; key: Uint8Array }) {
  let next = 0;
  const worker = async () => {
    while (next < ITEMS) {
      const index = next++;
      const id = `item-${String(index).padStart(6, '0')}`;
      const ciphertext = await encryptJson(folder.key, id, itemValue(index));
      await http.put(`/api/items/${id}`, {
        folderId: folder.id,
        ciphertext,
        version: 0,
        keyVersion: 1,
      });
    }
  };
  await Promise.all(Array.from({ length: 32 }, worker));
}

const service = await createService({ db: ':memory:', port: 0 });
try {
  const { http, session } = await signUp(service.url);
  const setup = await createVaultClient({ http, store: memoryStore(), ...session });
  const folderId = await setup.ensureBaseList('Passwords');
  const folder = setup.folders.find((candidate) => candidate.id === folderId)!;
  const seeding = performance.now();
  await seed(http, { id: folder.id, key: folder.key! });
  console.log(`seeded ${ITEMS} items in ${((performance.now() - seeding) / 1000).toFixed(1)} s`);

  const firstSync: number[] = [];
  const firstKeystrokes: number[] = [];
  const searches: number[] = [];
  let shown = 0;
  let answer = 0;
  for (let run = 0; run < RUNS; run++) {
    const client = await createVaultClient({ http, store: memoryStore(), ...session });
    const start = performance.now();
    await client.sync();
    firstSync.push(performance.now() - start);
    shown = client.items().length;
    for (const [index, query] of QUERIES.entries()) {
      const typed = performance.now();
      answer += client.search(query).length;
      (index === 0 ? firstKeystrokes : searches).push(performance.now() - typed);
    }
  }
  console.log(`items shown after the first sync: ${shown}`);
  console.log(
    `first sync and decryption (fetch, encrypted cache, view): median ${median(firstSync).toFixed(0)} ms over ${RUNS} runs [${firstSync.map((ms) => ms.toFixed(0)).join(', ')}]`,
  );
  console.log(
    `search per keystroke over ${shown} items: median ${median(searches).toFixed(2)} ms, max ${Math.max(...searches).toFixed(2)} ms over ${searches.length} keystrokes (${answer} results)`,
  );
  console.log(
    `first keystroke after a sync (also makes each item's search text): median ${median(firstKeystrokes).toFixed(1)} ms`,
  );

  // Every cache entry is encrypted with a fresh random nonce.
  const s = await sodium();
  const drawing = performance.now();
  for (let index = 0; index < ITEMS; index++) s.randombytes_buf(24);
  const libsodiumMs = performance.now() - drawing;
  const batched = performance.now();
  for (let index = 0; index < ITEMS; index++) randomNonce(24);
  console.log(
    `${ITEMS} nonces: ${(performance.now() - batched).toFixed(0)} ms from crypto.getRandomValues in blocks (used), ${libsodiumMs.toFixed(0)} ms from libsodium's random source in Node`,
  );
} finally {
  await service.close();
}
