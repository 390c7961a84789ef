import { request as httpRequest } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { signUp } from '../testing/accounts';
import { startTestService, type TestService } from '../testing/testService';
import { MAX_BODY_BYTES } from './server';

const APP_ORIGIN = 'https://app.example.org';

let service: TestService;
let account: Awaited<ReturnType<typeof signUp>>;
beforeAll(async () => {
  service = await startTestService(':memory:', { webOrigin: APP_ORIGIN });
  account = await signUp(service, 'origins@example.com');
});
afterAll(() => service.close());

/** Every kind of change a page could try: a JSON body, no body, a replacement, a removal. */
const writes: [string, string, string | undefined][] = [
  ['POST', '/api/vaults', JSON.stringify({ name: 'sneaked in' })],
  ['POST', '/api/logout', undefined],
  ['POST', '/api/me/deletion/cancel', undefined],
  ['PUT', '/api/me/prefs', JSON.stringify({ sealedPrefs: 'v1.sneaked' })],
  ['DELETE', '/api/emergency/nominee', undefined],
];

const send = (method: string, path: string, body: string | undefined, headers = {}) =>
  account.fetch(service.url + path, {
    method,
    headers: { ...(body === undefined ? {} : { 'content-type': 'application/json' }), ...headers },
    ...(body === undefined ? {} : { body }),
  });

describe('changes made with the session cookie', () => {
  const foreign: [string, Record<string, string>][] = [
    ['another port of the same host', { origin: 'http://127.0.0.1:1' }],
    ['another site', { origin: 'https://elsewhere.example' }],
    ['an opaque origin', { origin: 'null' }],
    ['a sibling of the App’s origin', { origin: 'https://evil.app.example.org' }],
    ['no Origin from another site', { 'sec-fetch-site': 'cross-site' }],
    ['no Origin from the same site', { 'sec-fetch-site': 'same-site' }],
  ];
  const cases = foreign.flatMap(([from, headers]) =>
    writes.map(([method, path, body]) => [from, method, path, body, headers] as const),
  );

  it.each(cases)('from %s: %s %s is refused', async (_, method, path, body, headers) => {
    const response = await send(method, path, body, headers);
    expect(response.status).toBe(403);
    await expect(response.json()).resolves.toEqual({ error: 'foreign_origin' });
  });

  it('left the session and its vaults as they were', async () => {
    await expect(account.http.get('/api/me')).resolves.toMatchObject({ id: account.id });
    const vaults = await account.http.get<{ name?: string }[]>('/api/vaults');
    expect(JSON.stringify(vaults)).not.toContain('sneaked');
  });

  it.each([
    ['the service’s own origin', () => ({ origin: service.url })],
    ['the App’s configured origin', () => ({ origin: APP_ORIGIN })],
    ['the desktop shell, which sends no Origin', () => ({})],
    ['a browser on the same origin', () => ({ 'sec-fetch-site': 'same-origin' })],
  ])('from %s are taken', async (_, headers) => {
    const response = await send('DELETE', '/api/emergency/nominee', undefined, headers());
    expect(response.status).not.toBe(403);
    const prefs = await send('PUT', '/api/me/prefs', '{}', headers());
    await expect(prefs.json()).resolves.toEqual({ error: 'bad_request' });
  });
});

describe('JSON bodies', () => {
  it.each([
    ['text/plain; application/json', 400],
    ['text/plain', 400],
    ['application/x-www-form-urlencoded', 400],
    ['multipart/form-data; boundary=x', 400],
    ['application/json-seq', 400],
    ['application/jsonp', 400],
    ['application/json; charset=utf-8', 200],
    ['Application/JSON', 200],
  ])('sent as %s answer %i', async (type, status) => {
    const response = await fetch(`${service.url}/api/prelogin`, {
      method: 'POST',
      headers: { 'content-type': type },
      body: JSON.stringify({ email: 'a@example.com' }),
    });
    expect(response.status).toBe(status);
  });

  it('over the limit are refused without being read to their end', async () => {
    // The body is sent in pieces and never finished: the refusal must come first.
    const answer = await new Promise<{ status: number; body: string }>((resolve, reject) => {
      const request = httpRequest(`${service.url}/api/prelogin`, {
        method: 'POST',
        headers: { 'content-type': 'application/json', 'transfer-encoding': 'chunked' },
      });
      request.on('error', reject);
      request.on('response', (response) => {
        let body = '';
        response.on('data', (chunk: Buffer) => (body += chunk.toString()));
        response.on('end', () => {
          resolve({ status: response.statusCode ?? 0, body });
          request.destroy();
        });
      });
      request.write(`{"email":"${'a'.repeat(MAX_BODY_BYTES)}`);
    });
    expect(answer).toEqual({ status: 413, body: '{"error":"too_large"}' });
  });

  it('announced over the limit are refused before any of it is read', async () => {
    const answer = await new Promise<number>((resolve, reject) => {
      const request = httpRequest(`${service.url}/api/prelogin`, {
        method: 'POST',
        headers: {
          'content-type': 'application/json',
          'content-length': String(MAX_BODY_BYTES + 1),
        },
      });
      request.on('error', reject);
      request.on('response', (response) => {
        resolve(response.statusCode ?? 0);
        request.destroy();
      });
      request.flushHeaders();
    });
    expect(answer).toBe(413);
  });
});
