import { hmac } from '@noble/hashes/hmac.js';
import { sha1 } from '@noble/hashes/legacy.js';
import { sha256, sha512 } from '@noble/hashes/sha2.js';
import { parseTotp } from './parseTotp';
import type { ParsedSecret, TotpAlgorithm } from './secret';

const hashes = { SHA1: sha1, SHA256: sha256, SHA512: sha512 } as const;

export interface HotpOptions {
  algorithm?: TotpAlgorithm;
  digits?: number;
}

/** The RFC 4226 code for one counter value. */
export function hotp(
  secret: Uint8Array,
  counter: number,
  { algorithm = 'SHA1', digits = 6 }: HotpOptions = {},
): string {
  const message = new Uint8Array(8);
  new DataView(message.buffer).setBigUint64(0, BigInt(counter));
  const mac = hmac(hashes[algorithm], secret, message);
  const offset = mac[mac.length - 1]! & 0x0f;
  const number = new DataView(mac.buffer, mac.byteOffset).getUint32(offset) & 0x7fffffff;
  return String(number % 10 ** digits).padStart(digits, '0');
}

export interface TotpCode {
  code: string;
  /** whole seconds until the next code */
  remaining: number;
  period: number;
}

// The last code of each parsed secret: a screen asks every second, a code
// changes once a period.
const lastCodes = new WeakMap<ParsedSecret, { counter: number; code: string }>();

/** The RFC 4226 code of a parsed secret for one counter value, computed once while it is current. */
export function periodCode(parsed: ParsedSecret, counter: number): string {
  const last = lastCodes.get(parsed);
  if (last?.counter === counter) return last.code;
  const code = hotp(parsed.secret, counter, parsed);
  lastCodes.set(parsed, { counter, code });
  return code;
}

/** The RFC 6238 code at a time in milliseconds. */
export function totpCode(secret: string | ParsedSecret, now: number = Date.now()): TotpCode {
  const parsed = typeof secret === 'string' ? parseTotp(secret) : secret;
  const seconds = Math.floor(now / 1000);
  return {
    code: periodCode(parsed, Math.floor(seconds / parsed.period)),
    remaining: parsed.period - (seconds % parsed.period),
    period: parsed.period,
  };
}
