import { CONTACT_PIN_KDF_CONTEXT, CONTACT_PIN_SUBKEY_ID, SAFETY_CODE_CONTEXT } from './constants';
import { decodeB64u, utf8, type Bytes } from './encoding';
import { cryptoError } from './errors';
import { sodium } from './sodium';

/** The key that seals the pins of other people's public keys, derived from the master key. */
export async function contactPinKey(vmk: Bytes): Promise<Bytes> {
  const s = await sodium();
  return s.crypto_kdf_derive_from_key(32, CONTACT_PIN_SUBKEY_ID, CONTACT_PIN_KDF_CONTEXT, vmk);
}

/** The bytes of a base64url X25519 public key; anything but 32 bytes is BAD_KEY. */
export function checkPublicKey(text: string): Bytes {
  let bytes: Bytes | undefined;
  try {
    bytes = decodeB64u(text);
  } catch {
    bytes = undefined;
  }
  if (bytes?.length !== 32) throw cryptoError('badPublicKey');
  return bytes;
}

/** Smaller byte at the first difference first; equal keys keep their order. */
function ordered(a: Bytes, b: Bytes): [Bytes, Bytes] {
  for (let index = 0; index < a.length; index += 1) {
    if (a[index] !== b[index]) return a[index]! < b[index]! ? [a, b] : [b, a];
  }
  return [a, b];
}

/** 16 bytes that two people derive alike from their two public keys, whoever computes them. */
export async function safetyDigest(first: string, second: string): Promise<Bytes> {
  const [a, b] = ordered(checkPublicKey(first), checkPublicKey(second));
  const s = await sodium();
  const state = s.crypto_generichash_init(null, 16);
  s.crypto_generichash_update(state, utf8(SAFETY_CODE_CONTEXT));
  s.crypto_generichash_update(state, a);
  s.crypto_generichash_update(state, b);
  return s.crypto_generichash_final(state, 16);
}
