import { describe, expect, it, vi } from 'vitest';
import { ApiError } from './apiError';
import { appHttp, type TessalockHost } from './host';
import { createHttp } from './http';
import { fakeFetch, jsonResponse, type SentRequest } from './testing';

describe('service errors', () => {
  it.each([
    [
      'a JSON error with more members',
      () => jsonResponse(500, { error: 'boom', hint: 'later' }),
      500,
      'boom',
      { hint: 'later' },
    ],
    [
      'an HTML 404',
      () =>
        new Response('<h1>Not here</h1>', {
          status: 404,
          headers: { 'content-type': 'text/html' },
        }),
      404,
      'http_404',
      {},
    ],
    [
      'a JSON body without a code',
      () => jsonResponse(503, { retry: 5 }),
      503,
      'http_503',
      { retry: 5 },
    ],
    [
      'a JSON body that does not parse',
      () => new Response('{oops', { status: 502, headers: { 'content-type': 'application/json' } }),
      502,
      'http_502',
      {},
    ],
    ['a JSON array', () => jsonResponse(400, ['bad_request']), 400, 'http_400', {}],
    ['a network failure', () => Promise.reject(new TypeError('Failed to fetch')), 0, 'offline', {}],
  ])('%s', async (_, answer, status, code, extra) => {
    const http = createHttp({ fetch: fakeFetch(answer).fetch });
    const failure = await http.get('/api/me').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({
      name: 'ApiError',
      status,
      code,
      extra,
      message: `${status} ${code}`,
    });
  });
});

describe('error bodies', () => {
  // A body that reports whether it was read to its end or let go.
  const trackedBody = (text: string) => {
    const state = { done: false };
    const bytes = new TextEncoder().encode(text);
    let sent = false;
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        if (sent) {
          state.done = true;
          controller.close();
        } else {
          sent = true;
          controller.enqueue(bytes);
        }
      },
      cancel() {
        state.done = true;
      },
    });
    return { body, state };
  };

  it.each([
    [502, 'text/html', '<html><body>Bad gateway</body></html>'],
    [404, 'text/html', '<h1>Not here</h1>'],
    [503, 'text/plain', 'busy'],
    [401, 'text/html', '<form>Sign in to the network</form>'],
    [500, 'application/json', '{"error":"boom"}'],
    [500, 'application/json', '{"error":'],
    [400, '', ''],
  ])('a %i answer of type "%s" never keeps its body', async (status, type, text) => {
    const { body, state } = trackedBody(text);
    const headers: Record<string, string> = type ? { 'content-type': type } : {};
    const http = createHttp({
      fetch: fakeFetch(() => new Response(body, { status, headers })).fetch,
    });
    await expect(http.get('/api/sync?since=0')).rejects.toBeInstanceOf(ApiError);
    await vi.waitFor(() => expect(state.done).toBe(true));
  });
});

describe('cookie-session client', () => {
  const echo = () => fakeFetch(() => jsonResponse(200, { ok: true }));

  it.each<
    [string, (http: ReturnType<typeof createHttp>) => Promise<unknown>, Partial<SentRequest>]
  >([
    [
      'get sends no body',
      (http) => http.get('/api/me'),
      { method: 'GET', headers: {}, body: undefined },
    ],
    [
      'post without a body sends {}',
      (http) => http.post('/api/logout'),
      { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' },
    ],
    [
      'put sends JSON',
      (http) => http.put('/api/me/prefs', { a: 1 }),
      { method: 'PUT', headers: { 'content-type': 'application/json' }, body: '{"a":1}' },
    ],
    [
      'putBytes sends the raw bytes',
      (http) => http.putBytes('/api/files/f/chunks/0', new Uint8Array([1, 2])),
      {
        method: 'PUT',
        headers: { 'content-type': 'application/octet-stream' },
        body: new Uint8Array([1, 2]),
      },
    ],
    [
      'del without a body',
      (http) => http.del('/api/devices/d1'),
      { method: 'DELETE', headers: {}, body: undefined },
    ],
    [
      'del with a JSON body',
      (http) => http.del('/api/vaults/v/lock', { authKey: 'k' }),
      {
        method: 'DELETE',
        headers: { 'content-type': 'application/json' },
        body: '{"authKey":"k"}',
      },
    ],
  ])('%s', async (_, call, expected) => {
    const { fetch, sent } = echo();
    await expect(call(createHttp({ base: 'https://vault.example', fetch }))).resolves.toEqual({
      ok: true,
    });
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ credentials: 'same-origin', ...expected });
    expect(sent[0]!.url).toMatch(/^https:\/\/vault\.example\/api\//);
  });

  it('answers bytes for a success that is not JSON, also for get', async () => {
    const { fetch } = fakeFetch(
      () =>
        new Response(new Uint8Array([7, 8, 9]), {
          headers: { 'content-type': 'application/octet-stream' },
        }),
    );
    await expect(createHttp({ fetch }).get('/api/files/f/chunks/0')).resolves.toEqual(
      new Uint8Array([7, 8, 9]),
    );
  });

  it('goes through the host bridge when there is one, else the page origin', async () => {
    const { fetch, sent } = fakeFetch(() => jsonResponse(200, {}));
    const host: TessalockHost = {
      origin: 'https://vault.example',
      fetch,
      save: async () => undefined,
    };
    await appHttp({ __tessalockHost: host, location: { origin: 'tessalock://localhost' } }).get(
      '/api/me',
    );
    expect(sent[0]!.url).toBe('https://vault.example/api/me');

    const page = fakeFetch(() => jsonResponse(200, {}));
    const pageFetch = globalThis.fetch;
    globalThis.fetch = page.fetch as typeof globalThis.fetch;
    try {
      await appHttp({ location: { origin: 'http://127.0.0.1:8787' } }).get('/api/me');
    } finally {
      globalThis.fetch = pageFetch;
    }
    expect(page.sent[0]!.url).toBe('http://127.0.0.1:8787/api/me');
  });
});
