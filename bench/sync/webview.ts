// The page side of the web view mode: signs in through the host bridge, then
// runs the same first synchronisation and search as the Node mode, timed in the page.
import { createHttp, type CookieClient } from '../../web/core/api';
import { memoryStore } from '../../web/core/cache';
import { b64uDecode } from '../../web/core/crypto';
import { createVaultClient } from '../../web/core/vault';
import { firstSyncPhases, type Phases } from './phases';
import { typeQueries, type Typing } from './typing';

export interface SignIn {
  base: string;
  email: string;
  authKey: string;
  code: string;
}

export interface Keys {
  vmk: string;
  publicKey: string;
  privateKey: string;
}

let http: CookieClient | undefined;

async function signIn({ base, email, authKey, code }: SignIn): Promise<void> {
  const host = globalThis.__tessalockHost;
  if (!host) throw new Error('no host bridge in this page');
  http = createHttp({ base, fetch: host.fetch });
  await http.post('/api/login', { email, authKey });
  await http.post('/api/login/totp', { code });
}

/** One first synchronisation into a fresh client, then search typed `passes` times over it. */
async function firstSync({
  passes,
  ...keys
}: Keys & { passes: number }): Promise<{ ms: number; shown: number; typing: Typing }> {
  if (!http) throw new Error('not signed in');
  const client = await createVaultClient({
    http,
    store: memoryStore(),
    vmk: await b64uDecode(keys.vmk),
    keyPair: {
      publicKey: await b64uDecode(keys.publicKey),
      privateKey: await b64uDecode(keys.privateKey),
    },
  });
  const start = performance.now();
  await client.sync();
  const ms = performance.now() - start;
  const typing = typeQueries(client, passes);
  return { ms, shown: typing.shown, typing };
}

/** The parts of one first synchronisation, each timed alone. */
async function phases(keys: Keys): Promise<Phases> {
  if (!http) throw new Error('not signed in');
  return firstSyncPhases(http, {
    vmk: await b64uDecode(keys.vmk),
    keyPair: {
      publicKey: await b64uDecode(keys.publicKey),
      privateKey: await b64uDecode(keys.privateKey),
    },
  });
}

(globalThis as { syncBench?: unknown }).syncBench = { signIn, firstSync, phases };
