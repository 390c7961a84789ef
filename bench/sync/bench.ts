// Benchmarks the vault client against the reference service: the first
// synchronisation and decryption of many items, then search as a user types.
// With --webview (and in the smoke run) the same first synchronisation also runs
// in the app's own page (WebKitGTK), signed in through its host bridge, beside Node.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import type { ServiceClient } from '../../web/core/api';
import { memoryStore } from '../../web/core/cache';
import { b64uEncode, encryptJson, sodium, type AccountSession } from '../../web/core/crypto';
import { randomNonce } from '../../web/core/crypto/random';
import { createVaultClient } from '../../web/core/vault';
import { createService } from '../../service/service';
import { SMOKE, sized } from '../smoke';
import { buildBenchPage, median, output, signUpBenchAccount } from '../support';

const ITEMS = Number(process.env.BENCH_ITEMS ?? sized(10_000, 50));
const RUNS = Number(process.env.BENCH_RUNS ?? sized(5, 1));
// The smoke run takes the web view's path too: at its size it costs one start of the app.
const WEBVIEW = SMOKE || process.argv.includes('--webview');
const EMAIL = 'bench@example.com';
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

interface Account {
  http: ServiceClient;
  session: AccountSession;
  authKey: string;
  totpSecret: string;
}

/** The first synchronisation in the app's main page, `RUNS` times. */
async function inWebView(url: string, account: Account, aheadMs: number): Promise<number[]> {
  const work = mkdtempSync(join(tmpdir(), 'sync-bench-'));
  try {
    buildBenchPage(import.meta.dirname, work);
    const { vmk, keyPair } = account.session;
    const job = {
      bundle: join(work, 'webview.js'),
      signIn: {
        base: url,
        email: EMAIL,
        authKey: account.authKey,
        // Made when the app signs in: the app may be slow to start.
        authenticator: { secret: account.totpSecret, aheadMs },
      },
      keys: {
        vmk: await b64uEncode(vmk),
        publicKey: await b64uEncode(keyPair.publicKey),
        privateKey: await b64uEncode(keyPair.privateKey),
      },
      runs: RUNS,
    };
    const answer = JSON.parse(
      await output('python3', [join(import.meta.dirname, 'webview.py')], JSON.stringify(job)),
    ) as { firstSync: number[]; shown: number };
    if (answer.shown !== ITEMS) throw new Error(`the web view showed ${answer.shown} items`);
    return answer.firstSync;
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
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

// The service's clock runs ahead for the web view's sign-in, so that its
// authenticator code falls in a later step than the one used at sign-up.
let ahead = 0;
const now = () => Date.now() + ahead;
const service = await createService({ db: ':memory:', port: 0, now });
try {
  const account: Account = await signUpBenchAccount(service.url, EMAIL, now);
  const { http, session } = account;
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
  if (shown !== ITEMS) throw new Error(`the first sync showed ${shown} of ${ITEMS} items`);
  const runsOf = (times: number[]) =>
    `median ${median(times).toFixed(0)} ms over ${times.length} runs [${times.map((ms) => ms.toFixed(0)).join(', ')}]`;
  console.log(
    `first sync and decryption (fetch, encrypted cache, view), Node: ${runsOf(firstSync)}`,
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

  if (WEBVIEW) {
    ahead = 90_000;
    const inPage = await inWebView(service.url, account, ahead);
    console.log(`the same in the app's web view (WebKitGTK): ${runsOf(inPage)}`);
    console.log(
      `web view / Node: ${(median(inPage) / median(firstSync)).toFixed(2)} (medians, ${ITEMS} items)`,
    );
  }
} finally {
  await service.close();
}
