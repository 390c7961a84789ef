import { decryptJson, encryptJsonText, openJson, sealJsonText } from './aead';
import { AD_LABELS } from './constants';
import { type Bytes } from './encoding';
import { sodium, type Sodium } from './sodium';
import { unwrapKey, wrapKey } from './wrapping';

export async function newCacheKey(
  vmk: Bytes,
): Promise<{ cacheKey: Bytes; wrappedCacheKey: string }> {
  const cacheKey = (await sodium()).randombytes_buf(32);
  return { cacheKey, wrappedCacheKey: await wrapKey(cacheKey, vmk) };
}

export async function openCacheKey(vmk: Bytes, wrappedCacheKey: string): Promise<Bytes> {
  return unwrapKey(wrappedCacheKey, vmk);
}

export async function encryptCacheEntry(
  cacheKey: Bytes,
  entryKey: string,
  value: unknown,
): Promise<string> {
  return encryptCacheText(cacheKey, entryKey, JSON.stringify(value));
}

/** `encryptCacheEntry` of a value already written as JSON text. */
export async function encryptCacheText(
  cacheKey: Bytes,
  entryKey: string,
  json: string,
): Promise<string> {
  return encryptJsonText(cacheKey, AD_LABELS.cacheEntry + entryKey, json);
}

export async function decryptCacheEntry(
  cacheKey: Bytes,
  entryKey: string,
  text: string,
): Promise<unknown> {
  return decryptJson(cacheKey, AD_LABELS.cacheEntry + entryKey, text);
}

/** `encryptCacheText` with libsodium at hand, for sealing many entries in one go. */
export function sealCacheText(s: Sodium, cacheKey: Bytes, entryKey: string, json: string): string {
  return sealJsonText(s, cacheKey, AD_LABELS.cacheEntry + entryKey, json);
}

/** `decryptCacheEntry` with libsodium at hand, for opening many entries in one go. */
export function openCacheEntry(
  s: Sodium,
  cacheKey: Bytes,
  entryKey: string,
  text: string,
): unknown {
  return openJson(s, cacheKey, AD_LABELS.cacheEntry + entryKey, text);
}
