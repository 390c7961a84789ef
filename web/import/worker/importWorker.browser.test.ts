// The import worker as the web build bundles it, in Debian's Chromium: the KeePass,
// OpenPGP and zip readers must work in a module worker, which has WebCrypto and
// WebAssembly but no DOM parser and none of Node's modules.
import { mkdtempSync } from 'node:fs';
import { readFile, rm } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createMessage, encrypt, generateKey, readKey } from 'openpgp';
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../../../service/testing/chromium';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { libraryDatabase, saveDatabase } from '../kdbx/kdbxFixtures';
import { onePuxArchive, twoVaultExport } from '../onepux/onePuxFixtures';
import type { ImportAnswer, ImportRequest } from '../protocol';

const ROOT = resolve(import.meta.dirname, '../../..');

let folder: string;
let server: Server;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'import-worker-'));
  await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      outDir: folder,
      emptyOutDir: true,
      lib: {
        entry: join(ROOT, 'web/import/worker/importWorker.ts'),
        formats: ['es'],
        fileName: 'worker',
      },
    },
  });
  server = createServer((request, response) => {
    const name = request.url === '/worker.js' ? 'worker.js' : undefined;
    if (!name) {
      response.writeHead(200, { 'content-type': 'text/html' });
      response.end('<!doctype html><title>worker</title>');
      return;
    }
    void readFile(join(folder, name)).then((body) => {
      response.writeHead(200, { 'content-type': 'text/javascript' });
      response.end(body);
    });
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  browser = await launchChromium();
  page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
}, 180_000);

afterAll(async () => {
  await browser?.close();
  // Nothing to close when the set-up failed before the server started.
  if (server) await new Promise((done) => server!.close(done));
  if (folder) await rm(folder, { recursive: true, force: true });
});

/** One request through a fresh module worker, as the screen sends it. */
function inWorker(request: ImportRequest): Promise<ImportAnswer> {
  const plain = JSON.parse(
    JSON.stringify(request, (_, value: unknown) =>
      value instanceof Uint8Array ? { bytes: [...value] } : value,
    ),
  ) as unknown;
  return page.evaluate((sent) => {
    const revive = (value: unknown): unknown => {
      if (Array.isArray(value)) return value.map(revive);
      if (value && typeof value === 'object') {
        const record = value as Record<string, unknown>;
        if (Array.isArray(record.bytes) && Object.keys(record).length === 1) {
          return new Uint8Array(record.bytes as number[]);
        }
        return Object.fromEntries(Object.entries(record).map(([k, v]) => [k, revive(v)]));
      }
      return value;
    };
    return new Promise<ImportAnswer>((done) => {
      const worker = new Worker('/worker.js', { type: 'module' });
      worker.onmessage = (event: MessageEvent<ImportAnswer>) => {
        worker.terminate();
        done(event.data);
      };
      worker.onerror = (event) => done({ ok: false, code: `error: ${event.message}` } as never);
      worker.postMessage(revive(sent));
    });
  }, plain);
}

const titles = (answer: ImportAnswer) =>
  answer.ok ? answer.result.items.map((entry) => entry.value.title) : answer.code;

describe('the bundled import worker in Chromium', () => {
  it('reads a KeePass database with Argon2id, and refuses a wrong password', async () => {
    const db = await libraryDatabase({
      version: 4,
      password: 'pw',
      argon2: { variant: 'argon2id', memoryKiB: 1024, iterations: 2, lanes: 2 },
    });
    const bytes = await saveDatabase(db);
    expect(titles(await inWorker({ name: 'db.kdbx', bytes, password: 'pw' }))).toEqual([
      'Library entry',
    ]);
    expect(await inWorker({ name: 'db.kdbx', bytes, password: 'nope' })).toEqual({
      ok: false,
      code: 'wrong_password',
    });
  });

  it('reads a KDBX 3 database', async () => {
    const bytes = await saveDatabase(await libraryDatabase({ version: 3, password: 'pw' }));
    expect(titles(await inWorker({ name: 'db.kdbx', bytes, password: 'pw' }))).toEqual([
      'Library entry',
    ]);
  });

  it('reads a pass entry with a passphrase-locked key', async () => {
    const { privateKey, publicKey } = await generateKey({
      type: 'ecc',
      curve: 'curve25519Legacy',
      userIDs: [{ name: 'Store' }],
      passphrase: 'phrase',
      format: 'armored',
    });
    const message = await encrypt({
      message: await createMessage({ text: 'pw\nusername: sam' }),
      encryptionKeys: await readKey({ armoredKey: publicKey }),
      format: 'binary',
    });
    const answer = await inWorker({
      files: [{ path: 'Mail/example.com.gpg', bytes: message }],
      privateKey,
      passphrase: 'phrase',
    });
    expect(answer.ok && answer.result.items[0]!.value).toMatchObject({
      title: 'example.com',
      fields: { username: 'sam', password: 'pw' },
      uris: [{ uri: 'example.com' }],
    });
  });

  it('reads a chosen file posted as it is, by reference', async () => {
    const answer = await page.evaluate(
      () =>
        new Promise<ImportAnswer>((done) => {
          const worker = new Worker('/worker.js', { type: 'module' });
          worker.onmessage = (event: MessageEvent<ImportAnswer>) => {
            worker.terminate();
            done(event.data);
          };
          const file = new File(['url,username,password\na.example,ann,pw\n'], 'x.csv');
          worker.postMessage({ name: file.name, file });
        }),
    );
    expect(titles(answer)).toEqual(['a.example']);
  });

  it('reads a .1pux export', async () => {
    const answer = await inWorker({ name: 'x.1pux', bytes: onePuxArchive(twoVaultExport) });
    expect(answer.ok && answer.result.items).toHaveLength(6);
  });
});
