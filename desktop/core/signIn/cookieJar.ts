// The core's own cookies: the service's short-lived sign-in cookie lives here,
// in memory, apart from the App's session that the shell's HTTP client keeps.
import type { FetchLike } from '../../../web/core/api';

function expired(attributes: string[], now: number): boolean {
  for (const attribute of attributes) {
    const at = attribute.indexOf('=');
    const name = (at < 0 ? attribute : attribute.slice(0, at)).trim().toLowerCase();
    const value = at < 0 ? '' : attribute.slice(at + 1).trim();
    if (name === 'max-age' && Number(value) <= 0) return true;
    if (name === 'expires' && Date.parse(value) <= now) return true;
  }
  return false;
}

/**
 * A fetch that never touches the shared jar (credentials "omit") and keeps the
 * cookies of each origin itself, sending them back to that origin only.
 */
export function ownCookieJar(fetch: FetchLike) {
  const jars = new Map<string, Map<string, string>>();
  const jarFetch: FetchLike = async (input, init) => {
    const origin = new URL(input).origin;
    const jar = jars.get(origin) ?? new Map<string, string>();
    jars.set(origin, jar);
    const headers = new Headers(init.headers);
    headers.delete('cookie');
    if (jar.size > 0)
      headers.set('cookie', [...jar].map(([name, value]) => `${name}=${value}`).join('; '));
    const response = await fetch(input, { ...init, credentials: 'omit', headers });
    for (const line of response.headers.getSetCookie?.() ?? []) {
      const [pair = '', ...attributes] = line.split(';');
      const at = pair.indexOf('=');
      if (at <= 0) continue;
      const name = pair.slice(0, at).trim();
      if (expired(attributes, Date.now())) jar.delete(name);
      else jar.set(name, pair.slice(at + 1).trim());
    }
    return response;
  };
  return { fetch: jarFetch, clear: () => jars.clear() };
}
