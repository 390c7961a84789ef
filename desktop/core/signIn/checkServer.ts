// Which service addresses a sign-in may use.
import { ApiError } from '../../../web/core/api';

const loopbackNames = new Set(['127.0.0.1', 'localhost']);

/** The origin of the given address (the service origin when empty): https, or http on this computer only. */
export function checkServer(server: unknown, fallback: string): string {
  const text = typeof server === 'string' ? server.trim() : '';
  let url: URL;
  try {
    url = new URL(text === '' ? fallback : text);
  } catch {
    throw new ApiError(400, 'bad_server');
  }
  const secure = url.protocol === 'https:';
  const local = url.protocol === 'http:' && loopbackNames.has(url.hostname);
  if (!secure && !local) throw new ApiError(400, 'bad_server');
  return url.origin;
}
