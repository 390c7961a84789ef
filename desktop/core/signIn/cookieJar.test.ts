import { describe, expect, it } from 'vitest';
import { ownCookieJar } from './cookieJar';

/** A service that sets what it is told and records the cookies it was sent. */
function answering(setCookies: Record<string, string[]>) {
  const seen: { url: string; cookie: string | null; credentials: unknown }[] = [];
  const fetch = async (input: string, init: RequestInit) => {
    seen.push({
      url: input,
      cookie: new Headers(init.headers).get('cookie'),
      credentials: init.credentials,
    });
    const headers = new Headers();
    for (const line of setCookies[new URL(input).pathname] ?? [])
      headers.append('set-cookie', line);
    return new Response('{}', { status: 200, headers });
  };
  return { fetch, seen };
}

describe('the core’s own cookie jar', () => {
  it('sends each origin its own cookies only, never the shared jar’s, and forgets removed ones', async () => {
    const service = answering({
      '/login': ['session=abc; Path=/; HttpOnly; SameSite=Strict', 'other=1; Max-Age=600'],
      '/logout': ['session=; Path=/; Max-Age=0'],
      '/gone': ['other=; Expires=Thu, 01 Jan 1970 00:00:00 GMT'],
    });
    const jar = ownCookieJar(service.fetch);
    await jar.fetch('https://vault.example/login', { credentials: 'include' });
    await jar.fetch('https://vault.example/me', { headers: { cookie: 'forged=1' } });
    await jar.fetch('https://elsewhere.example/me', {});
    await jar.fetch('https://vault.example/logout', {});
    await jar.fetch('https://vault.example/me', {});
    await jar.fetch('https://vault.example/gone', {});
    await jar.fetch('https://vault.example/me', {});
    expect(service.seen.map(({ cookie }) => cookie)).toEqual([
      null,
      'session=abc; other=1',
      null,
      'session=abc; other=1',
      'other=1',
      'other=1',
      null,
    ]);
    expect(new Set(service.seen.map(({ credentials }) => credentials))).toEqual(new Set(['omit']));
  });
});
