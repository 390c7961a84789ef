import type { IncomingHttpHeaders } from 'node:http';

export type Method = 'GET' | 'POST' | 'PUT' | 'DELETE';

/** What a handler sees of one request. */
export interface RequestContext {
  method: Method;
  path: string;
  /** Values of the pattern's ":name" segments, percent-decoded. */
  params: Record<string, string>;
  query: URLSearchParams;
  headers: IncomingHttpHeaders;
  cookies: Map<string, string>;
  /** The parsed JSON object; {} when the request had no body or the route takes raw bytes. */
  body: Record<string, unknown>;
  /** The raw body of a route that takes bytes; empty otherwise. */
  bytes: Buffer;
  /** Adds a Set-Cookie header to the answer. */
  setCookie(value: string): void;
}

/** A plain-text answer, for routes that other programs than the App read. */
export class TextAnswer {
  constructor(readonly text: string) {}
}

/** Answers the JSON value it returns (or the bytes, as octet-stream, or a TextAnswer) with status 200; refuses by throwing HttpError. */
export type Handler = (request: RequestContext) => unknown;

export interface Route {
  method: Method;
  /** Literal segments and ":name" parameters, such as "/api/devices/:id/tokens". */
  pattern: string;
  handle: Handler;
  /** Takes its body as raw bytes of at most this many, in place of a JSON object. */
  rawBodyLimit?: number;
  /** Takes a JSON body of at most this many bytes, in place of the usual limit. */
  jsonBodyLimit?: number;
  /** Further headers of every answer of the route, refusals included. */
  headers?: Record<string, string>;
}

export type RouteMatch =
  | { kind: 'found'; route: Route; params: Record<string, string> }
  | { kind: 'wrong_method' }
  | { kind: 'none' };

/** Each pattern's segments, split once: every request is matched against every route. */
const patternSegments = new Map<string, readonly string[]>();

function segmentsOf(pattern: string): readonly string[] {
  let segments = patternSegments.get(pattern);
  if (!segments) patternSegments.set(pattern, (segments = pattern.split('/')));
  return segments;
}

function matchPattern(
  want: readonly string[],
  have: readonly string[],
): Record<string, string> | undefined {
  if (want.length !== have.length) return undefined;
  for (let index = 0; index < want.length; index += 1) {
    const segment = want[index]!;
    if (!segment.startsWith(':') && segment !== have[index]) return undefined;
  }
  const params: Record<string, string> = {};
  for (let index = 0; index < want.length; index += 1) {
    const segment = want[index]!;
    if (!segment.startsWith(':')) continue;
    if (have[index] === '') return undefined;
    params[segment.slice(1)] = have[index]!;
  }
  return params;
}

/** Finds the route for a method and path; raw parameter values are left encoded. */
export function matchRoute(routes: readonly Route[], method: string, path: string): RouteMatch {
  let pathKnown = false;
  const have = path.split('/');
  for (const route of routes) {
    const params = matchPattern(segmentsOf(route.pattern), have);
    if (!params) continue;
    if (route.method === method) return { kind: 'found', route, params };
    pathKnown = true;
  }
  return pathKnown ? { kind: 'wrong_method' } : { kind: 'none' };
}
