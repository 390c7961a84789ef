// Benchmarks the vault client against the reference service: the first
// synchronisation and decryption of many items (10,000 and 100,000), then search
// as a user types, and the heap over repeated synchronisations. With --webview
// (and in the smoke run) the same first synchronisation and search also run in
// the app's own page (WebKitGTK), signed in through its host bridge, beside Node.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import type { ServiceClient } from '../../web/core/api';
import { memoryStore } from '../../web/core/cache';
import { b64uEncode, encryptJson, sodium, type AccountSession } from '../../web/core/crypto';
import { randomNonce } from '../../web/core/crypto/random';
import { createVaultClient } from '../../web/core/vault';
import { createService } from '../../service/service';
import { SMOKE, sized } from '../smoke';
import { firstSyncPhases, phasesLine, type Phases } from './phases';
import { buildBenchPage, median, output, percentile, signUpBenchAccount } from '../support';
import { typeQueries, type Typing } from './typing';

const SIZES = process.env.BENCH_ITEMS
  ? process.env.BENCH_ITEMS.split(',').map(Number)
  : sized([10_000, 100_000], [50]);
const RUNS = Number(process.env.BENCH_RUNS ?? sized(3, 1));
/** Synchronisations of one client after its first, for the heap. */
const LATER_SYNCS = sized(5, 2);
/** How many times each run types the query sequence. */
const PASSES = sized(10, 1);
// The smoke run takes the web view's path too: at its size it costs one start of the app.
const WEBVIEW = SMOKE || process.argv.includes('--webview');
const EMAIL = 'bench@example.com';
const WORDS = ['Bank', 'Mail', 'Shop', 'Forum', 'Cloud', 'Travel', 'Games', 'News'];

interface Account {
  http: ServiceClient;
  session: AccountSession;
  authKey: string;
  totpSecret: string;
}

setFlagsFromString('--expose-gc');
const collectGarbage = runInNewContext('gc') as () => void;
/** The heap in use once garbage is collected, in MiB. */
function heapMiB(): number {
  collectGarbage();
  return process.memoryUsage().heapUsed / 2 ** 20;
}

/** The first synchronisation and search in the app's main page, `RUNS` times. */
async function inWebView(
  url: string,
  account: Account,
  aheadMs: number,
  items: number,
): Promise<{ firstSync: number[]; typing: Typing[]; phases: Phases }> {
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
      passes: PASSES,
      runs: RUNS,
    };
    const answer = JSON.parse(
      await output('python3', [join(import.meta.dirname, 'webview.py')], JSON.stringify(job)),
    ) as { firstSync: number[]; typing: Typing[]; shown: number; phases: Phases };
    if (answer.shown !== items) throw new Error(`the web view showed ${answer.shown} items`);
    return answer;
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

/**
 * Writes the first item through the service and the others straight into its
 * database with the same change stamp: a first synchronisation answers them all
 * alike, and seeding 100,000 items takes seconds instead of many minutes.
 */
async function seed(
  http: ServiceClient,
  db: Awaited<ReturnType<typeof createService>>['db'],
  folder: { id: string; key: Uint8Array },
  items: number,
) {
  const idOf = (index: number) => `item-${String(index).padStart(6, '0')}`;
  const sealed = async (index: number) => encryptJson(folder.key, idOf(index), itemValue(index));
  await http.put(`/api/items/${idOf(0)}`, {
    folderId: folder.id,
    ciphertext: await sealed(0),
    version: 0,
    keyVersion: 1,
  });
  const insert = db.prepare(
    'INSERT INTO items (id, folder_id, version, ciphertext, seq) SELECT ?, folder_id, 1, ?, seq FROM items WHERE id = ?',
  );
  const rows: [string, string][] = [];
  for (let index = 1; index < items; index++) rows.push([idOf(index), await sealed(index)]);
  db.transaction(() => {
    for (const [id, ciphertext] of rows) insert.run(id, ciphertext, idOf(0));
  })();
}

// The service's clock runs ahead for the web view's sign-in, so that its
// authenticator code falls in a later step than the one used at sign-up.
let ahead = 0;
const now = () => Date.now() + ahead;

const runsOf = (times: number[]) =>
  `median ${median(times).toFixed(0)} ms over ${times.length} runs [${times.map((ms) => ms.toFixed(0)).join(', ')}]`;

/** Per keystroke: median and 99th percentile, and the first keystroke after each sync. */
const keystrokesOf = (typings: Typing[]) => {
  const keystrokes = typings.flatMap((typing) => typing.keystrokes);
  const firsts = typings.map((typing) => typing.first);
  const views = typings.map((typing) => typing.view);
  return (
    `median ${median(keystrokes).toFixed(2)} ms, p99 ${percentile(keystrokes, 0.99).toFixed(2)} ms over ${keystrokes.length} keystrokes; ` +
    `first keystroke after a sync: median ${median(firsts).toFixed(1)} ms [${firsts.map((ms) => ms.toFixed(1)).join(', ')}]; ` +
    `the view's items first asked after a sync: median ${median(views).toFixed(1)} ms`
  );
};
const keystrokeMedian = (typings: Typing[]) =>
  median(typings.flatMap((typing) => typing.keystrokes));

async function measure(items: number): Promise<void> {
  ahead = 0;
  const service = await createService({ db: ':memory:', port: 0, now });
  try {
    const account: Account = await signUpBenchAccount(service.url, EMAIL, now);
    const { http, session } = account;
    const setup = await createVaultClient({ http, store: memoryStore(), ...session });
    const folderId = await setup.ensureBaseList('Passwords');
    const folder = setup.folders.find((candidate) => candidate.id === folderId)!;
    const seeding = performance.now();
    await seed(http, service.db, { id: folder.id, key: folder.key! }, items);
    console.log(
      `\n${items} items: seeded in ${((performance.now() - seeding) / 1000).toFixed(1)} s`,
    );

    const firstSync: number[] = [];
    const typings: Typing[] = [];
    const heapAfterFirst: number[] = [];
    let shown = 0;
    let last: Awaited<ReturnType<typeof createVaultClient>> | undefined;
    for (let run = 0; run < RUNS; run++) {
      last = undefined;
      const client = await createVaultClient({ http, store: memoryStore(), ...session });
      const start = performance.now();
      const result = await client.sync();
      firstSync.push(performance.now() - start);
      if (!result.online) throw new Error('the first sync got no answer');
      const typing = typeQueries(client, PASSES);
      shown = typing.shown;
      if (shown !== items) throw new Error(`the first sync showed ${shown} of ${items} items`);
      typings.push(typing);
      last = client;
      heapAfterFirst.push(heapMiB());
    }
    const phases = await firstSyncPhases(http, session);
    const heapAfterLater: number[] = [];
    for (let run = 0; run < LATER_SYNCS; run++) {
      await last!.sync();
      heapAfterLater.push(heapMiB());
    }
    console.log(`items shown after the first sync: ${shown}`);
    console.log(`of one first sync, each part alone, Node: ${phasesLine(phases)}`);
    console.log(
      `first sync and decryption (fetch, encrypted cache, view), Node: ${runsOf(firstSync)}`,
    );
    console.log(`search per keystroke over ${shown} items, Node: ${keystrokesOf(typings)}`);
    const mib = (values: number[]) => values.map((value) => value.toFixed(0)).join(', ');
    console.log(
      `heap in use after each first sync (one client kept): [${mib(heapAfterFirst)}] MiB; after ${LATER_SYNCS} more syncs of that client: [${mib(heapAfterLater)}] MiB`,
    );

    if (WEBVIEW) {
      ahead = 90_000;
      const {
        firstSync: inPage,
        typing: pageTyping,
        phases: pagePhases,
      } = await inWebView(service.url, account, ahead, items);
      console.log(`the same in the app's web view (WebKitGTK): ${runsOf(inPage)}`);
      console.log(`of one first sync, each part alone, web view: ${phasesLine(pagePhases)}`);
      console.log(`search per keystroke, web view: ${keystrokesOf(pageTyping)}`);
      console.log(
        `web view / Node: ${(median(inPage) / median(firstSync)).toFixed(2)} (medians, ${items} items); search per keystroke ${keystrokeMedian(typings) > 0 ? (keystrokeMedian(pageTyping) / keystrokeMedian(typings)).toFixed(2) : '–'}`,
      );
    }
  } finally {
    await service.close();
  }
}

for (const items of SIZES) await measure(items);

// Every cache entry is encrypted with a fresh random nonce.
const NONCES = Math.min(10_000, Math.max(...SIZES));
const s = await sodium();
const drawing = performance.now();
for (let index = 0; index < NONCES; index++) s.randombytes_buf(24);
const libsodiumMs = performance.now() - drawing;
const batched = performance.now();
for (let index = 0; index < NONCES; index++) randomNonce(24);
console.log(
  `\n${NONCES} nonces: ${(performance.now() - batched).toFixed(0)} ms from crypto.getRandomValues in blocks (used), ${libsodiumMs.toFixed(0)} ms from libsodium's random source in Node`,
);
