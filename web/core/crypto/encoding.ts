import { cryptoError } from './errors';
import { sodium } from './sodium';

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

/**
 * Reads ASCII bytes as Latin-1, which gives the same text: the web view makes
 * one-byte strings of it, several times faster than of UTF-8, and later work
 * on such strings (parsing, comparing, keeping) is cheaper too.
 */
export const asciiDecoder = new TextDecoder('latin1');
const beyondAscii = /[\u0080-\uffff]/;

/**
 * `fromUtf8` that takes the quicker ASCII way when every byte is ASCII (each
 * other byte reads as a letter beyond ASCII in Latin-1).
 */
export function fromUtf8Quick(bytes: Bytes): string {
  const text = asciiDecoder.decode(bytes);
  return beyondAscii.test(text) ? utf8Decoder.decode(bytes) : text;
}

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
const LETTERS = Uint8Array.from(ALPHABET, (letter) => letter.charCodeAt(0));
const VALUES = new Int16Array(128).fill(-1);
for (const [index, letter] of [...ALPHABET].entries()) VALUES[letter.charCodeAt(0)] = index;

/**
 * Unpadded URL-safe base64, in plain script: the letters are written as bytes
 * and made a string once, which is fast in every engine (building the string
 * letter by letter, as libsodium's converter does, is slow in the web view).
 */
export function encodeB64u(bytes: Bytes): string {
  const letters = new Uint8Array(Math.ceil((bytes.length * 4) / 3));
  encodeB64uInto(bytes, 0, bytes.length, letters, 0);
  return asciiDecoder.decode(letters);
}

/**
 * Writes the letters of `bytes[from, to)` into `letters` from `at` (room for
 * four letters per three bytes); answers where the letters end.
 */
export function encodeB64uInto(
  bytes: Bytes,
  from: number,
  to: number,
  letters: Bytes,
  at: number,
): number {
  let i = from;
  for (; i + 2 < to; i += 3) {
    const n = (bytes[i]! << 16) | (bytes[i + 1]! << 8) | bytes[i + 2]!;
    letters[at++] = LETTERS[n >> 18]!;
    letters[at++] = LETTERS[(n >> 12) & 63]!;
    letters[at++] = LETTERS[(n >> 6) & 63]!;
    letters[at++] = LETTERS[n & 63]!;
  }
  if (to - i === 1) {
    const n = bytes[i]!;
    letters[at++] = LETTERS[n >> 2]!;
    letters[at++] = LETTERS[(n & 3) << 4]!;
  } else if (to - i === 2) {
    const n = (bytes[i]! << 8) | bytes[i + 1]!;
    letters[at++] = LETTERS[n >> 10]!;
    letters[at++] = LETTERS[(n >> 4) & 63]!;
    letters[at++] = LETTERS[(n & 15) << 2]!;
  }
  return at;
}

/** Accepts only unpadded URL-safe base64 with zero trailing bits. */
export function decodeB64u(text: string): Bytes {
  if (typeof text !== 'string') throw cryptoError('badEncoding');
  const bytes = new Uint8Array((text.length * 3) >> 2);
  if (decodeB64uInto(text, 0, text.length, bytes, 0) < 0) throw cryptoError('badEncoding');
  return bytes;
}

/**
 * Decodes `text[from, to)` as `decodeB64u` does into `bytes` from `at` (room
 * for three bytes per four letters); answers how many bytes it wrote, or -1
 * when the text is not such base64.
 */
export function decodeB64uInto(
  text: string,
  from: number,
  to: number,
  bytes: Bytes,
  at: number,
): number {
  if ((to - from) % 4 === 1) return -1;
  let bits = 0;
  let count = 0;
  let out = at;
  for (let i = from; i < to; i++) {
    const code = text.charCodeAt(i);
    const value = code < 128 ? VALUES[code]! : -1;
    if (value < 0) return -1;
    bits = ((bits << 6) | value) & 0xffffff;
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes[out++] = (bits >> count) & 0xff;
    }
  }
  if ((bits & ((1 << count) - 1)) !== 0) return -1;
  return out - at;
}

export async function b64uEncode(bytes: Bytes): Promise<string> {
  return encodeB64u(bytes);
}

export async function b64uDecode(text: string): Promise<Bytes> {
  return decodeB64u(text);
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

/** A synchronous source of libsodium random bytes, for callers that draw in a loop. */
export async function randomSource(): Promise<(length: number) => Bytes> {
  const s = await sodium();
  return (length) => s.randombytes_buf(length);
}
