import { cryptoError } from './errors';
import { sodium, type Sodium } from './sodium';

export type Bytes = Uint8Array;

const utf8Encoder = new TextEncoder();
const utf8Decoder = new TextDecoder('utf-8', { fatal: true });

export function utf8(text: string): Bytes {
  return utf8Encoder.encode(text);
}

/** Strict UTF-8 decoding; throws a TypeError on malformed bytes. */
export function fromUtf8(bytes: Bytes): string {
  return utf8Decoder.decode(bytes);
}

export function encodeB64u(s: Sodium, bytes: Bytes): string {
  return s.to_base64(bytes, s.base64_variants.URLSAFE_NO_PADDING);
}

/** Accepts only unpadded URL-safe base64 with zero trailing bits. */
export function decodeB64u(s: Sodium, text: string): Bytes {
  if (typeof text !== 'string' || !/^[A-Za-z0-9_-]*$/.test(text)) throw cryptoError('badEncoding');
  try {
    return s.from_base64(text, s.base64_variants.URLSAFE_NO_PADDING);
  } catch {
    throw cryptoError('badEncoding');
  }
}

export async function b64uEncode(bytes: Bytes): Promise<string> {
  return encodeB64u(await sodium(), bytes);
}

export async function b64uDecode(text: string): Promise<Bytes> {
  return decodeB64u(await sodium(), text);
}

export async function randomBytes(length: number): Promise<Bytes> {
  return (await sodium()).randombytes_buf(length);
}

export async function randomKey(): Promise<Bytes> {
  return randomBytes(32);
}

/** Length and content comparison that does not stop at the first difference. */
export function sameBytes(a: Bytes, b: Bytes): boolean {
  if (a.length !== b.length) return false;
  let difference = 0;
  for (let i = 0; i < a.length; i++) difference |= a[i]! ^ b[i]!;
  return difference === 0;
}
