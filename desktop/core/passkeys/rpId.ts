// Which relying party an origin may use: web origins by their host, Android
// apps by a checked relying-party id.
import { getDomain, parse } from 'tldts';
import { PasskeyError } from './passkeyError';

const tldOptions = { allowPrivateDomains: true, extractHostname: false } as const;
const appOrigin = /^android:apk-key-hash:[A-Za-z0-9_-]{43}$/;
const rpIdChars = /^[a-z0-9.-]{1,253}$/;

export interface RelyingParty {
  rpId: string;
  /** The origin as the client data names it. */
  origin: string;
  /** An Android app origin rather than a web one. */
  app: boolean;
}

export const isAppOrigin = (origin: string): boolean => appOrigin.test(origin);

const isLocalhost = (host: string): boolean => host === 'localhost' || host.endsWith('.localhost');

const isIp = (host: string): boolean =>
  host.startsWith('[') || parse(host.replace(/^\[(.*)\]$/, '$1'), tldOptions).isIp === true;

/** Local names, or names with a registrable domain: a bare public suffix is refused. */
const isUsableRpId = (rpId: string): boolean =>
  !isIp(rpId) && (isLocalhost(rpId) || getDomain(rpId, tldOptions) !== null);

/** An app's relying-party id, lower-cased without a trailing dot. */
export function checkAppRpId(rpId: unknown): string {
  if (typeof rpId !== 'string') throw new PasskeyError('bad_rp_id');
  const id = rpId.toLowerCase().replace(/\.$/, '');
  if (!rpIdChars.test(id) || !isUsableRpId(id)) throw new PasskeyError('bad_rp_id');
  return id;
}

/** A web origin and the relying party it asks for (its own host by default). */
export function checkWebOrigin(origin: unknown, rpId?: unknown): RelyingParty {
  let url: URL;
  try {
    url = new URL(typeof origin === 'string' ? origin : '');
  } catch {
    throw new PasskeyError('bad_origin');
  }
  if (url.origin === 'null') throw new PasskeyError('bad_origin');
  const host = url.hostname;
  const secure = url.protocol === 'https:' || (url.protocol === 'http:' && isLocalhost(host));
  if (!secure) throw new PasskeyError('insecure_origin');
  const id =
    rpId === undefined || rpId === null || rpId === ''
      ? host
      : typeof rpId === 'string'
        ? rpId.toLowerCase()
        : undefined;
  if (id === undefined || isIp(host) || isIp(id)) throw new PasskeyError('bad_rp_id');
  if (host !== id && !host.endsWith(`.${id}`)) throw new PasskeyError('bad_rp_id');
  if (!rpIdChars.test(id) || !isUsableRpId(id)) throw new PasskeyError('bad_rp_id');
  return { rpId: id, origin: url.origin, app: false };
}

/** The relying party of a request; an app origin needs its rpId, a web origin may leave it out. */
export function resolveRpId(origin: unknown, rpId?: unknown): RelyingParty {
  if (typeof origin === 'string' && isAppOrigin(origin))
    return { rpId: checkAppRpId(rpId), origin, app: true };
  return checkWebOrigin(origin, rpId);
}
