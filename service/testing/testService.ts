import { createService, type ServiceOptions } from '../service';
import { totpCode, totpStep } from '../totp/totp';

/** A service on an ephemeral loopback port with a clock that only moves when told. */
export async function startTestService(
  db = ':memory:',
  options: Omit<ServiceOptions, 'db' | 'port' | 'now'> = {},
) {
  let time = Date.UTC(2030, 0, 1);
  const service = await createService({ ...options, db, port: 0, now: () => time });
  return {
    ...service,
    now: () => time,
    advance(ms: number) {
      time += ms;
    },
  };
}

export type TestService = Awaited<ReturnType<typeof startTestService>>;

/** A fetch with a cookie store of its own, as a browser or the shell's HTTP client keeps one. */
export function cookieJarFetch() {
  const jar = new Map<string, string>();
  const fetch = async (input: string, init: RequestInit = {}): Promise<Response> => {
    const headers = new Headers(init.headers);
    if (jar.size)
      headers.set('cookie', [...jar].map(([name, value]) => `${name}=${value}`).join('; '));
    const response = await globalThis.fetch(input, { ...init, headers });
    for (const line of response.headers.getSetCookie()) {
      const [pair = '', ...attributes] = line.split(';');
      const at = pair.indexOf('=');
      const removed = attributes.some((attribute) => /^\s*max-age=0\s*$/i.test(attribute));
      if (removed) jar.delete(pair.slice(0, at));
      else jar.set(pair.slice(0, at), pair.slice(at + 1));
    }
    return response;
  };
  return { fetch, jar };
}

const BASE32 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';

/** The code an authenticator app shows for a base32 secret at this time. */
export function authenticatorCode(secretBase32: string, nowMs: number): string {
  let buffer = 0;
  let bits = 0;
  const bytes: number[] = [];
  for (const letter of secretBase32) {
    buffer = (buffer << 5) | BASE32.indexOf(letter);
    bits += 5;
    if (bits >= 8) {
      bytes.push((buffer >>> (bits - 8)) & 0xff);
      bits -= 8;
    }
  }
  return totpCode(Uint8Array.from(bytes), totpStep(nowMs));
}
