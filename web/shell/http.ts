// fetch() through the shell's HTTP client: the request leaves from the native
// side, which keeps the cookies; `credentials: "omit"` leaves them out. Only HTTPS and plain HTTP to the loopback
// interface are allowed, redirects included.
import { invoke } from './ipc';

interface SentResponse {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

const NO_BODY = new Set([101, 103, 204, 205, 304]);

function abortError(): DOMException {
  return new DOMException('The operation was aborted.', 'AbortError');
}

// The init's headers first, then the request's own where not already set.
function mergedHeaders(input: RequestInfo | URL, init?: RequestInit): [string, string][] {
  const merged = new Headers(init?.headers);
  if (input instanceof Request) {
    input.headers.forEach((value, name) => {
      if (!merged.has(name)) merged.set(name, value);
    });
  }
  const out: [string, string][] = [];
  merged.forEach((value, name) => out.push([name, value]));
  return out;
}

/**
 * A fetch whose cookies live in a jar of its own on the native side, kept in
 * memory, neither sent with nor taken from the shared jar.
 */
export function fetchWithJar(jar: string): typeof fetch {
  return (input, init) => send(input, init, jar);
}

export function fetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  return send(input, init);
}

/** How the shell is told about a request, beside its body. */
function requestMeta(
  request: Request,
  input: RequestInfo | URL,
  init: RequestInit | undefined,
  jar?: string,
) {
  return {
    method: request.method,
    url: request.url,
    headers: mergedHeaders(input, init),
    // The shell sends its cookies with every other request: the App's
    // session lives there, on another origin than the page.
    ...(request.credentials === 'omit' ? { credentials: 'omit' } : {}),
    ...(jar !== undefined ? { jar } : {}),
  };
}

/**
 * A fetch answered in one call to the shell, body and all: for many short
 * answers, where each call counts. It cannot be aborted once sent. The answer
 * is one line of JSON (status, headers, address), then the body's bytes.
 */
export async function fetchWhole(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const request = new Request(input, init);
  if ((init?.signal ?? request.signal)?.aborted) throw abortError();
  const bytes = new Uint8Array(await request.arrayBuffer());
  let whole: Uint8Array<ArrayBuffer>;
  try {
    whole = await invoke<Uint8Array<ArrayBuffer>>('plugin:http|fetch_whole', bytes, {
      headers: {
        'x-tessalock-request': encodeURIComponent(
          JSON.stringify(requestMeta(request, input, init)),
        ),
      },
    });
  } catch (error) {
    throw error instanceof Error ? error : new TypeError(String(error));
  }
  const line = whole.indexOf(0x0a);
  if (line < 0) throw new TypeError('The shell sent an answer without its status line.');
  const sent = JSON.parse(new TextDecoder().decode(whole.subarray(0, line))) as Omit<
    SentResponse,
    'rid'
  >;
  return answer(sent, NO_BODY.has(sent.status) ? null : whole.subarray(line + 1));
}

/** The Response for what the shell sent back. */
function answer(sent: Omit<SentResponse, 'rid'>, body: BodyInit | null): Response {
  const response = new Response(body, {
    status: sent.status < 200 ? 200 : sent.status,
    statusText: sent.statusText,
    headers: sent.headers,
  });
  Object.defineProperty(response, 'url', { value: sent.url });
  if (sent.status < 200) Object.defineProperty(response, 'status', { value: sent.status });
  return response;
}

async function send(
  input: RequestInfo | URL,
  init: RequestInit | undefined,
  jar?: string,
): Promise<Response> {
  const request = new Request(input, init);
  const signal = init?.signal ?? request.signal;
  let rid: number | undefined;
  let finished = false;
  let body: ReadableStreamDefaultController<Uint8Array> | undefined;
  const onAbort = () => {
    if (rid === undefined || finished) return;
    void invoke('plugin:http|fetch_cancel', { rid }).catch(() => undefined);
    body?.error(abortError());
  };
  signal?.addEventListener('abort', onAbort, { once: true });
  const settle = () => {
    finished = true;
    signal?.removeEventListener('abort', onAbort);
  };
  const checkAborted = () => {
    if (!signal?.aborted) return;
    onAbort();
    settle();
    throw abortError();
  };

  let sent: SentResponse;
  try {
    checkAborted();
    const bytes = new Uint8Array(await request.arrayBuffer());
    checkAborted();
    const meta = requestMeta(request, input, init, jar);
    rid = await invoke<number>('plugin:http|fetch', bytes, {
      headers: { 'x-tessalock-request': encodeURIComponent(JSON.stringify(meta)) },
    });
    checkAborted();
    sent = await invoke<SentResponse>('plugin:http|fetch_send', { rid });
    checkAborted();
  } catch (error) {
    settle();
    if (signal?.aborted) throw abortError();
    throw error instanceof Error ? error : new TypeError(String(error));
  }

  const bodyId = sent.rid;
  const stream = NO_BODY.has(sent.status)
    ? null
    : new ReadableStream<Uint8Array>({
        start(controller) {
          body = controller;
        },
        async pull(controller) {
          if (finished) return;
          try {
            const chunk = await invoke<Uint8Array>('plugin:http|fetch_read_body', { rid: bodyId });
            if (finished) return;
            if (chunk.length === 0) {
              settle();
              controller.close();
            } else {
              controller.enqueue(chunk);
            }
          } catch (error) {
            settle();
            controller.error(signal?.aborted ? abortError() : new TypeError(String(error)));
          }
        },
        cancel() {
          settle();
          return invoke('plugin:http|fetch_cancel_body', { rid: bodyId }).then(
            () => undefined,
            () => undefined,
          );
        },
      });
  if (!stream) settle();
  return answer(sent, stream);
}
