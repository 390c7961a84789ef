import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestService, type TestService } from '../testing/testService';
import { MAX_BODY_BYTES } from './server';

let service: TestService;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

async function send(method: string, path: string, body?: string, contentType = 'application/json') {
  const response = await fetch(service.url + path, {
    method,
    ...(body === undefined ? {} : { body, headers: { 'content-type': contentType } }),
  });
  return {
    status: response.status,
    type: response.headers.get('content-type'),
    body: (await response.json()) as unknown,
  };
}

describe('HTTP surface', () => {
  it('listens on the loopback address only', () => {
    expect(service.url).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
  });

  it.each([
    ['an unknown path', 'GET', '/api/nothing', undefined, 404, 'not_found'],
    ['a path outside the API', 'GET', '/', undefined, 404, 'not_found'],
    ['a known path with another method', 'GET', '/api/login', undefined, 405, 'method_not_allowed'],
    ['a body that is not JSON', 'POST', '/api/prelogin', '{email', 400, 'bad_request'],
    ['a JSON array', 'POST', '/api/prelogin', '["a@b.c"]', 400, 'bad_request'],
    ['a missing member', 'POST', '/api/prelogin', '{}', 400, 'bad_request'],
    ['a member of the wrong type', 'POST', '/api/prelogin', '{"email":7}', 400, 'bad_request'],
    [
      'a badly encoded path parameter',
      'POST',
      '/api/devices/%E0%A4%A/tokens',
      undefined,
      400,
      'bad_request',
    ],
    [
      'a body over the limit',
      'POST',
      '/api/prelogin',
      JSON.stringify({ email: 'a'.repeat(MAX_BODY_BYTES) }),
      413,
      'too_large',
    ],
    ['/api/me without a session', 'GET', '/api/me', undefined, 401, 'not_signed_in'],
  ])('answers %s with its error', async (_, method, path, body, status, code) => {
    await expect(send(method, path, body)).resolves.toEqual({
      status,
      type: 'application/json; charset=utf-8',
      body: { error: code },
    });
  });

  it('takes JSON only when it is sent as JSON', async () => {
    const answer = await send('POST', '/api/prelogin', '{"email":"a@example.com"}', 'text/plain');
    expect(answer).toMatchObject({ status: 400, body: { error: 'bad_request' } });
  });

  it.each([
    ['an unknown token', 'Bearer AAAA'],
    ['another scheme', 'Basic YTpi'],
    ['an empty token', 'Bearer '],
  ])('refuses %s with not_signed_in', async (_, authorization) => {
    const response = await fetch(`${service.url}/api/me`, { headers: { authorization } });
    expect(response.status).toBe(401);
    await expect(response.json()).resolves.toEqual({ error: 'not_signed_in' });
  });
});
