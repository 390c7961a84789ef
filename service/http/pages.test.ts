import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createService, type RunningService } from '../service';

let root: string;
let withPages: RunningService;
let without: RunningService;
beforeAll(async () => {
  root = await mkdtemp(join(tmpdir(), 'pages-'));
  await mkdir(join(root, 'pages'));
  await writeFile(join(root, 'pages', 'index.html'), '<p>home</p>');
  await writeFile(join(root, 'pages', 'app.js'), 'export {};');
  await writeFile(join(root, 'pages', '.secret'), 'hidden');
  await writeFile(join(root, 'outside.txt'), 'outside');
  withPages = await createService({ db: ':memory:', port: 0, pages: join(root, 'pages') });
  without = await createService({ db: ':memory:', port: 0 });
});
afterAll(async () => {
  await withPages?.close();
  await without?.close();
  await rm(root, { recursive: true, force: true });
});

/** A GET with the path sent exactly as written (fetch would tidy "..") . */
function get(base: string, path: string): Promise<{ status: number; type: string; body: string }> {
  return new Promise((resolve, reject) => {
    const url = new URL(base);
    const sent = request(
      { host: url.hostname, port: url.port, path, method: 'GET' },
      (response) => {
        let body = '';
        response.on('data', (chunk: Buffer) => (body += chunk.toString()));
        response.on('end', () =>
          resolve({
            status: response.statusCode!,
            type: response.headers['content-type'] ?? '',
            body,
          }),
        );
      },
    );
    sent.on('error', reject);
    sent.end();
  });
}

describe('the folder of built pages', () => {
  it('serves its files, with the API beside them', async () => {
    expect(await get(withPages.url, '/')).toMatchObject({
      status: 200,
      type: 'text/html; charset=utf-8',
      body: '<p>home</p>',
    });
    expect(await get(withPages.url, '/app.js')).toMatchObject({
      status: 200,
      type: 'text/javascript; charset=utf-8',
    });
    expect(await get(withPages.url, '/api/brand')).toMatchObject({
      status: 200,
      body: '{"brand":null}',
    });
  });

  it.each(['/../outside.txt', '/%2e%2e/outside.txt', '/.secret', '/missing.js'])(
    'answers %s as not found',
    async (path) => {
      expect((await get(withPages.url, path)).status).toBe(404);
    },
  );

  it.each(['/recover/AbC-12_x', '/join', '/vault/'])(
    'answers the App address %s with its index page',
    async (path) => {
      expect(await get(withPages.url, path)).toMatchObject({ status: 200, body: '<p>home</p>' });
    },
  );

  it.each(['/api/nothing', '/range/ABCDE', '/recover/a.b', '/a//b'])(
    'leaves %s to the service',
    async (path) => {
      expect((await get(withPages.url, path)).body).not.toBe('<p>home</p>');
    },
  );

  it('is off by default', async () => {
    expect((await get(without.url, '/')).status).toBe(404);
  });
});
