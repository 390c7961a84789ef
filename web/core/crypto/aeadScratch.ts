// Sealing and opening short JSON texts inside libsodium's own memory: the
// text is written there, encrypted in place and read back as base64 without a
// new buffer per value, which is what costs most when many thousands of values
// are sealed or opened in a row (the cache, the items of a view). Values too
// long for the area go the ordinary way; the caller tells by `undefined`.
import { VERSION } from './envelope';
import { asciiDecoder, decodeB64uInto, encodeB64uInto, fromUtf8Quick } from './encoding';
import { cryptoError } from './errors';
import { randomNonceInto } from './random';
import type { Sodium } from './sodium';

/** libsodium's compiled module, as far as this file uses it. */
interface Compiled {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _crypto_aead_xchacha20poly1305_ietf_encrypt(...args: number[]): number;
  _crypto_aead_xchacha20poly1305_ietf_decrypt(...args: number[]): number;
}

const KEY = 32;
const NONCE = 24;
const NONCE_LETTERS = 32;
const TAG = 16;
const MAX_AD = 512;
const MAX_TEXT = 16 * 1024;
const PREFIX = `${VERSION}.`;

interface Area {
  compiled: Compiled;
  key: number;
  nonce: number;
  ad: number;
  text: number;
  sealed: number;
  /** Views of the area's parts, made again when libsodium's memory grows. */
  heap: Uint8Array;
  adView: Uint8Array;
  textView: Uint8Array;
}

const encoder = new TextEncoder();
const letters = new Uint8Array(
  PREFIX.length + NONCE_LETTERS + 1 + Math.ceil(((MAX_TEXT + TAG) * 4) / 3),
);
encoder.encodeInto(PREFIX, letters);

let area: Area | undefined;

/**
 * The area, made once in libsodium's memory and kept; its views follow that
 * memory. Undefined when this build of libsodium does not show its compiled
 * module: values then go the ordinary way.
 */
function areaOf(s: Sodium): Area | undefined {
  if (!area) {
    const compiled = (s as unknown as { libsodium?: Partial<Compiled> }).libsodium;
    if (
      typeof compiled?._malloc !== 'function' ||
      typeof compiled._crypto_aead_xchacha20poly1305_ietf_encrypt !== 'function' ||
      typeof compiled._crypto_aead_xchacha20poly1305_ietf_decrypt !== 'function' ||
      !(compiled.HEAPU8 instanceof Uint8Array)
    )
      return undefined;
    const key = compiled._malloc(KEY + NONCE + MAX_AD + 2 * MAX_TEXT + TAG);
    const nonce = key + KEY;
    const ad = nonce + NONCE;
    const text = ad + MAX_AD;
    const empty = new Uint8Array(0);
    area = {
      compiled: compiled as Compiled,
      key,
      nonce,
      ad,
      text,
      sealed: text + MAX_TEXT,
      heap: empty,
      adView: empty,
      textView: empty,
    };
  }
  const heap = area.compiled.HEAPU8;
  if (heap !== area.heap) {
    area.heap = heap;
    area.adView = heap.subarray(area.ad, area.ad + MAX_AD);
    area.textView = heap.subarray(area.text, area.text + MAX_TEXT);
  }
  return area;
}

/** Associated data in the area, or -1 when it is too long for it. */
function putAssociated(at: Area, associatedData: string): number {
  const { read, written } = encoder.encodeInto(associatedData, at.adView);
  return read === associatedData.length ? written : -1;
}

/** `sealJsonText` in the area; undefined when the value does not fit. */
export function sealInArea(
  s: Sodium,
  key: Uint8Array,
  associatedData: string,
  json: string,
): string | undefined {
  if (key.length !== KEY || typeof json !== 'string') return undefined;
  const at = areaOf(s);
  if (!at) return undefined;
  const adLength = putAssociated(at, associatedData);
  if (adLength < 0) return undefined;
  const { read, written } = encoder.encodeInto(json, at.textView);
  const { heap } = at;
  try {
    if (read !== json.length) return undefined;
    heap.set(key, at.key);
    randomNonceInto(heap, at.nonce, NONCE);
    at.compiled._crypto_aead_xchacha20poly1305_ietf_encrypt(
      at.sealed,
      0,
      at.text,
      written,
      0,
      at.ad,
      adLength,
      0,
      0,
      at.nonce,
      at.key,
    );
  } finally {
    heap.fill(0, at.text, at.text + written);
    heap.fill(0, at.key, at.key + KEY);
  }
  let end = encodeB64uInto(heap, at.nonce, at.nonce + NONCE, letters, PREFIX.length);
  letters[end++] = 0x2e;
  end = encodeB64uInto(heap, at.sealed, at.sealed + written + TAG, letters, end);
  return asciiDecoder.decode(letters.subarray(0, end));
}

/**
 * `openJson` in the area, with its failures; undefined when the value is too
 * long for the area.
 */
export function openInArea(
  s: Sodium,
  key: Uint8Array,
  associatedData: string,
  text: unknown,
): unknown {
  // The envelope is "v1.<nonce>.<sealed text>", as `splitEnvelope` reads it.
  if (typeof text !== 'string' || !text.startsWith(PREFIX)) throw cryptoError('itemFormat');
  const dot = text.indexOf('.', PREFIX.length);
  if (dot < 0 || text.indexOf('.', dot + 1) >= 0) throw cryptoError('itemFormat');
  if (dot - PREFIX.length !== NONCE_LETTERS) throw cryptoError('decryptFailed');
  if (((text.length - dot - 1) * 3) >> 2 > MAX_TEXT + TAG || key.length !== KEY) return undefined;
  const at = areaOf(s);
  if (!at) return undefined;
  const adLength = putAssociated(at, associatedData);
  if (adLength < 0) return undefined;
  const { heap } = at;
  const sealedLength = decodeB64uInto(text, dot + 1, text.length, heap, at.sealed);
  if (decodeB64uInto(text, PREFIX.length, dot, heap, at.nonce) !== NONCE || sealedLength < TAG)
    throw cryptoError('decryptFailed');
  const length = sealedLength - TAG;
  let json: string;
  try {
    heap.set(key, at.key);
    const failed = at.compiled._crypto_aead_xchacha20poly1305_ietf_decrypt(
      at.text,
      0,
      0,
      at.sealed,
      sealedLength,
      0,
      at.ad,
      adLength,
      0,
      at.nonce,
      at.key,
    );
    if (failed !== 0) throw cryptoError('decryptFailed');
    try {
      json = fromUtf8Quick(at.textView.subarray(0, length));
    } catch {
      throw cryptoError('corruptItem');
    }
  } finally {
    heap.fill(0, at.text, at.text + length);
    heap.fill(0, at.key, at.key + KEY);
  }
  try {
    return JSON.parse(json) as unknown;
  } catch {
    throw cryptoError('corruptItem');
  }
}
