import { ApiError } from './apiError';
import { discardBody } from './discardBody';

/** A standard fetch: the page's own, or the host bridge's through the shell's HTTP client. */
export type FetchLike = (input: string, init: RequestInit) => Promise<Response>;

/** The five operations that both service clients offer; paths are relative to the service origin. */
export interface ServiceClient {
  get<T = unknown>(path: string): Promise<T>;
  /** A POST always carries a JSON body, {} when none is given. */
  post<T = unknown>(path: string, body?: unknown): Promise<T>;
  put<T = unknown>(path: string, body: unknown): Promise<T>;
  putBytes<T = unknown>(path: string, bytes: Uint8Array): Promise<T>;
  del<T = unknown>(path: string): Promise<T>;
}

export type RequestBody = { json: unknown } | { bytes: Uint8Array } | undefined;

export interface Transport {
  base: string;
  fetch: FetchLike;
  credentials: RequestCredentials;
}

export type Call = (
  method: string,
  path: string,
  body: RequestBody,
  headers: Record<string, string>,
) => Promise<unknown>;

export const pageFetch: FetchLike = (input, init) => globalThis.fetch(input, init);

const isJson = (response: Response): boolean =>
  (response.headers.get('content-type') ?? '').toLowerCase().includes('application/json');

/**
 * The error of a failed response: its body's `error` as the code and the other
 * members as `extra`. A body that is not JSON is let go unread.
 */
async function failure(response: Response): Promise<ApiError> {
  let body: Record<string, unknown> = {};
  if (!isJson(response)) {
    discardBody(response);
  } else {
    try {
      const parsed: unknown = await response.json();
      if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed))
        body = parsed as Record<string, unknown>;
    } catch {
      // An unreadable error body counts as an empty one.
    }
  }
  const { error, ...extra } = body;
  const code = typeof error === 'string' && error !== '' ? error : `http_${response.status}`;
  return new ApiError(response.status, code, extra);
}

/** Sends one request; a success answers its JSON or its bytes, anything else raises ApiError. */
export function transportCall({ base, fetch, credentials }: Transport): Call {
  return async (method, path, body, headers) => {
    const init: RequestInit = { method, credentials, headers: { ...headers } };
    if (body && 'json' in body) {
      init.headers = { ...headers, 'content-type': 'application/json' };
      init.body = JSON.stringify(body.json);
    } else if (body) {
      init.headers = { ...headers, 'content-type': 'application/octet-stream' };
      init.body = body.bytes as Uint8Array<ArrayBuffer>;
    }
    let response: Response;
    try {
      response = await fetch(base + path, init);
    } catch {
      throw new ApiError(0, 'offline');
    }
    if (!response.ok) throw await failure(response);
    try {
      return isJson(response)
        ? ((await response.json()) as unknown)
        : new Uint8Array(await response.arrayBuffer());
    } catch {
      // The answer broke off (or arrived garbled): nothing usable came back.
      throw new ApiError(0, 'offline');
    }
  };
}

/** The five operations over a call; `del` takes an optional JSON body. */
export function operations(
  call: (method: string, path: string, body: RequestBody) => Promise<unknown>,
) {
  return {
    get: <T>(path: string) => call('GET', path, undefined) as Promise<T>,
    post: <T>(path: string, body: unknown = {}) => call('POST', path, { json: body }) as Promise<T>,
    put: <T>(path: string, body: unknown) => call('PUT', path, { json: body }) as Promise<T>,
    putBytes: <T>(path: string, bytes: Uint8Array) => call('PUT', path, { bytes }) as Promise<T>,
    del: <T>(path: string, body?: unknown) =>
      call('DELETE', path, body === undefined ? undefined : { json: body }) as Promise<T>,
  };
}
