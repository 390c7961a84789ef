import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import { parseCookies } from './cookies';
import { HttpError, badRequest, notFound } from './errors';
import { createOriginCheck } from './origins';
import { serveAppAddress, servePage } from './pages';
import { matchRoute, TextAnswer, type Method, type RequestContext, type Route } from './router';

/** Largest request body accepted (1 MiB). */
export const MAX_BODY_BYTES = 1 << 20;

const tooLarge = (): HttpError => new HttpError(413, 'too_large');

/**
 * Reads the body up to `limit` bytes. A body announced or found to be longer
 * is refused at once: the rest is never read, and the connection closes after
 * the refusal.
 */
function readBody(request: IncomingMessage, limit: number): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const announced = Number(request.headers['content-length'] ?? 0);
    if (announced > limit) {
      reject(tooLarge());
      return;
    }
    const chunks: Buffer[] = [];
    let size = 0;
    const onData = (chunk: Buffer) => {
      size += chunk.length;
      if (size <= limit) {
        chunks.push(chunk);
        return;
      }
      request.off('data', onData);
      request.pause();
      reject(tooLarge());
    };
    request.on('data', onData);
    request.on('end', () => resolve(Buffer.concat(chunks)));
    request.on('error', reject);
  });
}

/** Whether the Content-Type names JSON itself; parameters such as a charset may follow. */
const isJsonType = (value: string | undefined): boolean =>
  (value ?? '').split(';')[0]!.trim().toLowerCase() === 'application/json';

/** An empty body counts as {}; anything else must be a JSON object sent as application/json. */
function parseJsonBody(request: IncomingMessage, raw: Buffer): Record<string, unknown> {
  if (raw.length === 0) return {};
  if (!isJsonType(request.headers['content-type'])) throw badRequest();
  let value: unknown;
  try {
    value = JSON.parse(raw.toString('utf8'));
  } catch {
    throw badRequest();
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) throw badRequest();
  return value as Record<string, unknown>;
}

function decodeParams(raw: Record<string, string>): Record<string, string> {
  try {
    return Object.fromEntries(
      Object.entries(raw).map(([name, value]) => [name, decodeURIComponent(value)]),
    );
  } catch {
    throw badRequest();
  }
}

function answer(
  response: ServerResponse,
  status: number,
  value: unknown,
  cookies: readonly string[],
  headers: Record<string, string> = {},
): void {
  const bytes = value instanceof Uint8Array;
  const text = value instanceof TextAnswer;
  // Made bytes once: the length and the write then take no further pass over a long text.
  const body = bytes ? value : Buffer.from(text ? value.text : JSON.stringify(value ?? {}));
  response.writeHead(status, {
    'content-type': bytes
      ? 'application/octet-stream'
      : text
        ? 'text/plain; charset=utf-8'
        : 'application/json; charset=utf-8',
    'content-length': body.byteLength,
    'cache-control': 'no-store',
    'x-content-type-options': 'nosniff',
    ...headers,
    ...(cookies.length ? { 'set-cookie': [...cookies] } : {}),
  });
  response.end(body);
}

async function handle(
  routes: readonly Route[],
  fromServedOrigin: (request: IncomingMessage) => boolean,
  request: IncomingMessage,
  response: ServerResponse,
): Promise<void> {
  const cookies: string[] = [];
  let headers: Record<string, string> = {};
  try {
    const url = new URL(request.url ?? '/', 'http://service.invalid');
    const match = matchRoute(routes, request.method ?? '', url.pathname);
    if (match.kind === 'none') throw notFound();
    if (match.kind === 'wrong_method') throw new HttpError(405, 'method_not_allowed');
    headers = match.route.headers ?? {};
    if (!fromServedOrigin(request)) throw new HttpError(403, 'foreign_origin');
    const context: RequestContext = {
      method: match.route.method as Method,
      path: url.pathname,
      params: decodeParams(match.params),
      query: url.searchParams,
      headers: request.headers,
      cookies: parseCookies(request.headers.cookie),
      body: {},
      bytes: Buffer.alloc(0),
      setCookie: (value) => cookies.push(value),
    };
    const { rawBodyLimit, jsonBodyLimit } = match.route;
    const raw = await readBody(request, rawBodyLimit ?? jsonBodyLimit ?? MAX_BODY_BYTES);
    if (rawBodyLimit === undefined) context.body = parseJsonBody(request, raw);
    else context.bytes = raw;
    answer(response, 200, await match.route.handle(context), cookies, headers);
  } catch (error) {
    if (error instanceof HttpError) {
      // A body refused for its size is left unread: the connection cannot carry another request.
      if (error.status === 413) headers = { ...headers, connection: 'close' };
      answer(response, error.status, { ...error.extra, error: error.code }, cookies, headers);
      return;
    }
    // Only the failure itself is logged: request bodies may carry keys.
    console.error('tessalock-service: request failed:', error);
    if (!response.headersSent) answer(response, 500, { error: 'internal' }, []);
    else response.destroy();
  }
}

export interface HttpServerOptions {
  /** A folder of built pages to serve at the service's own origin; off by default. */
  pages?: string;
  /** Origins besides the service's own whose pages may change things with their cookies. */
  origins?: readonly string[];
}

export function createHttpServer(
  routes: readonly Route[],
  { pages, origins = [] }: HttpServerOptions = {},
): Server {
  const fromServedOrigin = createOriginCheck(origins);
  const server = createServer((request, response) => {
    if (!pages) return void handle(routes, fromServedOrigin, request, response);
    void servePage(pages, request, response).then(async (served) => {
      if (served) return;
      const path = new URL(request.url ?? '/', 'http://service.invalid').pathname;
      const routed = matchRoute(routes, request.method ?? '', path).kind !== 'none';
      if (!routed && (await serveAppAddress(pages, request, response))) return;
      return handle(routes, fromServedOrigin, request, response);
    });
  });
  // Clients keep an idle connection for their next request. Closing it after
  // Node's default 5 s races that request, which then fails with a reset (often
  // on a busy machine, where the client's own idle timer runs late); so the
  // service keeps idle connections longer than the clients' own limits.
  server.keepAliveTimeout = IDLE_CONNECTION_MS;
  server.headersTimeout = IDLE_CONNECTION_MS + 1_000;
  return server;
}

const IDLE_CONNECTION_MS = 65_000;
