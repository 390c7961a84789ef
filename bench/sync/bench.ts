// Benchmarks the vault client against the reference service: the first
// synchronisation and decryption of many items, then search as a user types,
// at each size. With --webview (and in the smoke run) the same runs also take
// place in the app's own page (WebKitGTK), signed in through its host bridge,
// beside Node.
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
import { buildBenchPage, median, output, percentile, signUpBenchAccount } from '../support';
import { typeQueries, type Typing } from './typing';

const SIZES = process.env.BENCH_ITEMS
  ? [Number(process.env.BENCH_ITEMS)]
  : sized([10_000, 100_000], [50]);
/** First synchronisations per size: fewer of the largest, which take long. */
const runsAt = (size: number): number =>
  Number(process.env.BENCH_RUNS ?? sized(size > 10_000 ? 2 : 5, 1));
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

/** The first synchronisation and typing in the app's main page, `runs` times. */
async function inWebView(
  url: string,
  account: Account,
  aheadMs: number,
  size: number,
  runs: number,
): Promise<{ firstSync: number[]; typing: Typing[] }> {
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
      runs,
    };
    const answer = JSON.parse(
      await output('python3', [join(import.meta.dirname, 'webview.py')], JSON.stringify(job)),
    ) as { firstSync: number[]; typing: Typing[]; shown: number };
    if (answer.shown !== size) throw new Error(`the web view showed ${answer.shown} items`);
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

/** Writes items `from`..`to` straight to the service, many requests at a time. */
async function seed(
  http: ServiceClient,
  folder: { id: string; key: Uint8Array },
  from: number,
  to: number,
) {
  let next = from;
  const worker = async () => {
    while (next < to) {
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

// How far the service's clock runs ahead of this one (see the web view's sign-ins).
let ahead = 0;
const now = () => Date.now() + ahead;
const service = await createService({ db: ':memory:', port: 0, now });
try {
  const account: Account = await signUpBenchAccount(service.url, EMAIL, now);
  const { http, session } = account;
  const setup = await createVaultClient({ http, store: memoryStore(), ...session });
  const folderId = await setup.ensureBaseList('Passwords');
  const folder = setup.folders.find((candidate) => candidate.id === folderId)!;
  const keystrokeLine = (typings: Typing[]) => {
    const keystrokes = typings.flatMap((typing) => typing.keystrokes);
    const firsts = typings.map((typing) => typing.first);
    const views = typings.map((typing) => typing.view);
    return (
      `median ${median(keystrokes).toFixed(2)} ms, p99 ${percentile(keystrokes, 0.99).toFixed(2)} ms over ${keystrokes.length} keystrokes; ` +
      `first keystroke after a sync: median ${median(firsts).toFixed(1)} ms [${firsts.map((ms) => ms.toFixed(1)).join(', ')}]; ` +
      `the view's items first asked after a sync: median ${median(views).toFixed(1)} ms`
    );
  };
  const runsOf = (times: number[]) =>
    `median ${median(times).toFixed(0)} ms over ${times.length} runs [${times.map((ms) => ms.toFixed(0)).join(', ')}]`;

  let seeded = 0;
  for (const size of SIZES) {
    const seeding = performance.now();
    await seed(http, { id: folder.id, key: folder.key! }, seeded, size);
    seeded = size;
    console.log(
      `\n${size} items (seeded in ${((performance.now() - seeding) / 1000).toFixed(1)} s)`,
    );

    const firstSync: number[] = [];
    const typings: Typing[] = [];
    for (let run = 0; run < runsAt(size); run++) {
      const client = await createVaultClient({ http, store: memoryStore(), ...session });
      const start = performance.now();
      await client.sync();
      firstSync.push(performance.now() - start);
      const typing = typeQueries(client, PASSES);
      if (typing.shown !== size)
        throw new Error(`the first sync showed ${typing.shown} of ${size} items`);
      typings.push(typing);
    }
    console.log(
      `first sync and decryption (fetch, encrypted cache, view), Node: ${runsOf(firstSync)}`,
    );
    console.log(`search per keystroke over ${size} items, Node: ${keystrokeLine(typings)}`);

    if (WEBVIEW) {
      // The service's clock runs ahead for each sign-in of the web view, so that its
      // authenticator code falls in a later step than any used before.
      ahead += 90_000;
      const inPage = await inWebView(service.url, account, ahead, size, runsAt(size));
      console.log(
        `the same in the app's web view (WebKitGTK): first sync ${runsOf(inPage.firstSync)}`,
      );
      console.log(`search per keystroke, web view: ${keystrokeLine(inPage.typing)}`);
      const perKeystroke = (typing: Typing[]) => median(typing.flatMap((one) => one.keystrokes));
      console.log(
        `web view / Node (medians, ${size} items): first sync ${(median(inPage.firstSync) / median(firstSync)).toFixed(2)}, ` +
          `keystroke ${(perKeystroke(inPage.typing) / perKeystroke(typings)).toFixed(2)}`,
      );
    }
  }

  // Every cache entry is encrypted with a fresh random nonce.
  const count = SIZES[0]!;
  const s = await sodium();
  const drawing = performance.now();
  for (let index = 0; index < count; index++) s.randombytes_buf(24);
  const libsodiumMs = performance.now() - drawing;
  const batched = performance.now();
  for (let index = 0; index < count; index++) randomNonce(24);
  console.log(
    `\n${count} nonces: ${(performance.now() - batched).toFixed(0)} ms from crypto.getRandomValues in blocks (used), ${libsodiumMs.toFixed(0)} ms from libsodium's random source in Node`,
  );
} finally {
  await service.close();
}
