import { readFile, stat } from 'node:fs/promises';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { extname, join, resolve, sep } from 'node:path';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.wasm': 'application/wasm',
};

/**
 * Answers a GET for a file of the built pages' folder (an option for browser
 * tests, which need pages and the API on one origin). Paths never leave the
 * folder; "/" is its index.html. False when the request is not for a page.
 */
export async function servePage(
  root: string,
  request: IncomingMessage,
  response: ServerResponse,
): Promise<boolean> {
  if (request.method !== 'GET' && request.method !== 'HEAD') return false;
  let path: string;
  try {
    path = decodeURIComponent(new URL(request.url ?? '/', 'http://service.invalid').pathname);
  } catch {
    return false;
  }
  if (path.startsWith('/api/') || path.includes('\0')) return false;
  return serveFile(root, path, request, response);
}

/**
 * Answers an address of the App itself (such as "/recover/<token>", opened
 * from a mailed link) with index.html, whose router shows the page. Only
 * paths without a dot, outside the API, that no route of the service took.
 */
export async function serveAppAddress(
  root: string,
  request: IncomingMessage,
  response: ServerResponse,
): Promise<boolean> {
  if (request.method !== 'GET' && request.method !== 'HEAD') return false;
  const path = new URL(request.url ?? '/', 'http://service.invalid').pathname;
  if (!/^(\/[A-Za-z0-9_-]+)+\/?$/.test(path) || path.startsWith('/api/')) return false;
  return serveFile(root, '/', request, response);
}

async function serveFile(
  root: string,
  path: string,
  request: IncomingMessage,
  response: ServerResponse,
): Promise<boolean> {
  const base = resolve(root);
  const file = resolve(join(base, path === '/' ? 'index.html' : path));
  if (!file.startsWith(base + sep) || file.split(sep).some((part) => part.startsWith('.')))
    return false;
  try {
    if (!(await stat(file)).isFile()) return false;
    const body = await readFile(file);
    response.writeHead(200, {
      'content-type': TYPES[extname(file).toLowerCase()] ?? 'application/octet-stream',
      'content-length': body.length,
      'cache-control': 'no-store',
      'x-content-type-options': 'nosniff',
    });
    response.end(request.method === 'HEAD' ? undefined : body);
    return true;
  } catch {
    return false;
  }
}
