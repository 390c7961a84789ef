// Benchmarks the revocation of a folder share: everything in the folder is
// encrypted again under a new key and sent in one rotation request.
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { performance } from 'node:perf_hooks';
import { createHttp, type ServiceClient } from '../../web/core/api';
import { encryptJson } from '../../web/core/crypto';
import { createFolder, ensurePersonalVault } from '../../web/core/operations';
import { revokeFolderShare, shareFolder, type SharingSession } from '../../web/core/sharing';
import { createService } from '../../service/service';
import { sized } from '../smoke';
import { signUpBenchAccount } from '../support';

const SIZES = (process.env.BENCH_ITEMS ?? sized('1000,10000', '20')).split(',').map(Number);

/** A login of typical size, about 400 bytes of JSON. */
const login = (n: number) => ({
  v: 2,
  type: 'login',
  title: `Account ${n}`,
  fields: {
    username: `person${n}@example.com`,
    password: `pw-${n}-${'x'.repeat(24)}`,
    urls: [`https://service${n}.example.com/sign-in`],
    notes: 'Kept for the benchmark. '.repeat(8),
  },
  updatedAt: new Date(0).toISOString(),
});

async function account(base: string, email: string) {
  const { http, record, session, id } = await signUpBenchAccount(base, email);
  const sharing: SharingSession = {
    vmk: session.vmk,
    keyPair: session.keyPair,
    me: { id, email, record: { publicKey: record.publicKey } },
  };
  return { http, session: { ...sharing, me: { ...sharing.me, role: 'user' } }, record, id };
}

/** The client, with the time and body size of each request recorded. */
function timedClient(http: ServiceClient) {
  const requests: { path: string; ms: number; bytes: number }[] = [];
  const wrap =
    <A extends unknown[]>(call: (path: string, ...rest: A) => Promise<unknown>) =>
    async (path: string, ...rest: A) => {
      const start = performance.now();
      try {
        return await call(path, ...rest);
      } finally {
        const bytes = rest[0] === undefined ? 0 : Buffer.byteLength(JSON.stringify(rest[0]));
        requests.push({ path, ms: performance.now() - start, bytes });
      }
    };
  const client = {
    get: wrap((path: string) => http.get(path)),
    post: wrap((path: string, body?: unknown) => http.post(path, body)),
    put: wrap((path: string, body: unknown) => http.put(path, body)),
    putBytes: (path: string, bytes: Uint8Array) => http.putBytes(path, bytes),
    del: (path: string) => http.del(path),
  } as ServiceClient;
  return { client, requests };
}

/** A server that reads a JSON body and answers {} without looking at it. */
async function rawServer() {
  const server = createServer((request, response) => {
    const parts: Buffer[] = [];
    request.on('data', (part: Buffer) => parts.push(part));
    request.on('end', () => {
      JSON.parse(Buffer.concat(parts).toString('utf8'));
      response
        .writeHead(200, { 'content-type': 'application/json', 'content-length': 2 })
        .end('{}');
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, base: `http://127.0.0.1:${(server.address() as AddressInfo).port}` };
}

async function main(): Promise<void> {
  const service = await createService({ db: ':memory:', port: 0 });
  const raw = await rawServer();
  const rawHttp = createHttp({ base: raw.base });
  try {
    const ann = await account(service.url, 'ann@example.com');
    const bo = await account(service.url, 'bo@example.com');
    const [vault] = await ensurePersonalVault(ann.http, ann.session, { folders: [] });
    console.log('items   re-encrypt   request    service    raw POST   service/raw');
    for (const size of SIZES) {
      const folder = await createFolder(ann.http, vault!, `Folder of ${size}`);
      for (let start = 0; start < size; start += 100) {
        await Promise.all(
          Array.from({ length: Math.min(100, size - start) }, async (_, offset) => {
            const id = `item-${size}-${start + offset}`;
            await ann.http.put(`/api/items/${id}`, {
              folderId: folder.id,
              ciphertext: await encryptJson(folder.key, id, login(start + offset)),
              version: 0,
              keyVersion: folder.keyVersion,
            });
          }),
        );
      }
      await shareFolder(
        ann.http,
        ann.session,
        folder,
        { id: bo.id, email: 'bo@example.com', publicKey: bo.record.publicKey },
        'read',
      );

      const { client, requests } = timedClient(ann.http);
      const start = performance.now();
      await revokeFolderShare(client, ann.session, vault!, folder, bo.id);
      const total = performance.now() - start;
      const rotation = requests.find((request) => request.path.endsWith('/rotate'))!;
      const waited = requests.reduce((sum, request) => sum + request.ms, 0);

      const sent = await (async () => {
        const listed = await ann.http.get<{ items: unknown[] }>(`/api/folders/${folder.id}/items`);
        return {
          items: listed.items,
          padding: 'x'.repeat(
            Math.max(0, rotation.bytes - JSON.stringify({ items: listed.items }).length),
          ),
        };
      })();
      const rawStart = performance.now();
      await rawHttp.post('/rotate', sent);
      const rawMs = performance.now() - rawStart;

      console.log(
        `${String(size).padStart(5)}   ${`${(total - waited).toFixed(0)} ms`.padStart(10)}   ${`${(rotation.bytes / 1024 / 1024).toFixed(2)} MiB`.padStart(9)}   ${`${rotation.ms.toFixed(0)} ms`.padStart(8)}   ${`${rawMs.toFixed(0)} ms`.padStart(8)}   ${(rotation.ms / rawMs).toFixed(2).padStart(6)}`,
      );
    }
  } finally {
    raw.server.close();
    await service.close();
  }
}

await main();
