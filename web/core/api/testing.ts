import type { CookieClient } from './http';
import type { FetchLike } from './request';

export interface SentRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  credentials: RequestCredentials | undefined;
  body: RequestInit['body'];
}

/** A fetch that records each request and answers it with the handler. */
export function fakeFetch(answer: (request: SentRequest) => Response | Promise<Response>) {
  const sent: SentRequest[] = [];
  const fetch: FetchLike = async (url, init) => {
    const request: SentRequest = {
      url,
      method: init.method ?? 'GET',
      headers: { ...(init.headers as Record<string, string>) },
      credentials: init.credentials,
      body: init.body,
    };
    sent.push(request);
    return answer(request);
  };
  return { fetch, sent };
}

export function jsonResponse(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { 'content-type': 'application/json' },
  });
}

/** A client whose every request is answered by `answer`, without a service. */
export const answeringClient = (
  answer: (method: string, path: string, body?: unknown) => unknown,
): CookieClient =>
  ({
    get: (path: string) => answer('GET', path),
    post: (path: string, body: unknown) => answer('POST', path, body),
    put: (path: string, body: unknown) => answer('PUT', path, body),
    del: (path: string) => answer('DELETE', path),
  }) as unknown as CookieClient;

/** A client whose every method answers through `call(method)`, for tests that serve requests themselves. */
export function clientOf(
  call: (method: string) => (path: string, body?: unknown) => Promise<unknown>,
): CookieClient {
  return {
    get: call('GET'),
    post: call('POST'),
    put: call('PUT'),
    putBytes: call('PUT'),
    del: call('DELETE'),
  } as unknown as CookieClient;
}
