// Benchmarks file upload and download (encryption, chunked requests, the
// service's storage) against a raw HTTP transfer of the same bytes.
import { randomFillSync } from 'node:crypto';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { performance } from 'node:perf_hooks';
import { createHttp } from '../../web/core/api';
import { chunkSize } from '../../web/core/crypto';
import {
  downloadFile,
  ensurePersonalVault,
  listFolders,
  uploadFile,
} from '../../web/core/operations';
import { createService } from '../../service/service';
import { sized } from '../smoke';
import { signUpBenchAccount } from '../support';

const MIB = 1024 * 1024;
const SIZE = Number(process.env.BENCH_MIB ?? sized(100, 5)) * MIB;

const mbPerSecond = (ms: number): number => SIZE / MIB / (ms / 1000);

async function timed(work: () => Promise<unknown>): Promise<number> {
  const start = performance.now();
  await work();
  return performance.now() - start;
}

/** A plain server that takes and gives back chunks of bytes, with no checks and no storage beyond memory. */
async function rawServer(): Promise<{ server: Server; base: string }> {
  const chunks = new Map<string, Buffer>();
  const server = createServer((request, response) => {
    const path = request.url ?? '/';
    if (request.method === 'PUT') {
      const parts: Buffer[] = [];
      request.on('data', (part: Buffer) => parts.push(part));
      request.on('end', () => {
        chunks.set(path, Buffer.concat(parts));
        response
          .writeHead(200, { 'content-type': 'application/json', 'content-length': 2 })
          .end('{}');
      });
      return;
    }
    const body = chunks.get(path) ?? Buffer.alloc(0);
    response
      .writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': body.length })
      .end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, base: `http://127.0.0.1:${(server.address() as AddressInfo).port}` };
}

async function main(): Promise<void> {
  const data = randomFillSync(new Uint8Array(SIZE));
  const count = Math.max(1, Math.ceil(SIZE / chunkSize));

  const raw = await rawServer();
  const rawHttp = createHttp({ base: raw.base });
  const rawUpload = await timed(async () => {
    for (let n = 0; n < count; n += 1)
      await rawHttp.putBytes(`/chunks/${n}`, data.subarray(n * chunkSize, (n + 1) * chunkSize));
  });
  const rawDownload = await timed(async () => {
    for (let n = 0; n < count; n += 1) await rawHttp.get(`/chunks/${n}`);
  });
  raw.server.close();

  const service = await createService({ db: ':memory:', port: 0 });
  try {
    const { http, record, session } = await signUpBenchAccount(service.url, 'bench@example.com');
    const ops = { ...session, me: { record: { publicKey: record.publicKey } } };
    const [vault] = await ensurePersonalVault(http, ops, { folders: ['Files'] });
    const [folder] = await listFolders(http, vault!);

    let fileId = '';
    const upload = await timed(async () => {
      ({ fileId } = await uploadFile(http, folder!, data));
    });
    let back = new Uint8Array();
    const download = await timed(async () => {
      back = await downloadFile(http, folder!, fileId);
    });
    if (!Buffer.from(back).equals(Buffer.from(data)))
      throw new Error('the downloaded file differs');

    const row = (label: string, client: number, plain: number) =>
      `${label.padEnd(9)} client ${mbPerSecond(client).toFixed(1).padStart(7)} MB/s   raw HTTP ${mbPerSecond(plain).toFixed(1).padStart(7)} MB/s   ratio ${(mbPerSecond(client) / mbPerSecond(plain)).toFixed(2)}`;
    console.log(
      `file of ${SIZE / MIB} MiB in ${count} chunks of ${chunkSize / MIB} MiB (MB = MiB)`,
    );
    console.log(row('upload', upload, rawUpload));
    console.log(row('download', download, rawDownload));
  } finally {
    await service.close();
  }
}

await main();
