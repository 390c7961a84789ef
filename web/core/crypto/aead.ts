import { openInArea, sealInArea } from './aeadScratch';
import { decodingAs, splitEnvelope, VERSION } from './envelope';
import { encodeB64u, fromUtf8, utf8, type Bytes } from './encoding';
import { cryptoError } from './errors';
import { randomNonce } from './random';
import { sodium, type Sodium } from './sodium';

/** XChaCha20-Poly1305 of the value's JSON text, bound to `associatedData`. */
export async function encryptJson(
  key: Bytes,
  associatedData: string,
  value: unknown,
): Promise<string> {
  return encryptJsonText(key, associatedData, JSON.stringify(value));
}

/** `encryptJson` of a value already written as JSON text. */
export async function encryptJsonText(
  key: Bytes,
  associatedData: string,
  json: string,
): Promise<string> {
  return sealJsonText(await sodium(), key, associatedData, json);
}

/** `encryptJsonText` with libsodium at hand, so that many values are sealed without a wait between them. */
export function sealJsonText(s: Sodium, key: Bytes, associatedData: string, json: string): string {
  const sealed = sealInArea(s, key, associatedData, json);
  if (sealed !== undefined) return sealed;
  const nonce = randomNonce(s.crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
  const plaintext = utf8(json);
  const ciphertext = s.crypto_aead_xchacha20poly1305_ietf_encrypt(
    plaintext,
    utf8(associatedData),
    null,
    nonce,
    key,
  );
  return [VERSION, encodeB64u(nonce), encodeB64u(ciphertext)].join('.');
}

export async function decryptJson(
  key: Bytes,
  associatedData: string,
  text: string,
): Promise<unknown> {
  return openJson(await sodium(), key, associatedData, text);
}

/** `decryptJson` with libsodium at hand, so that many values are opened without a wait between them. */
export function openJson(s: Sodium, key: Bytes, associatedData: string, text: string): unknown {
  const opened = openInArea(s, key, associatedData, text);
  if (opened !== undefined) return opened;
  const [nonce, ciphertext] = decodingAs('decryptFailed', () =>
    splitEnvelope(s, text, 3, 'itemFormat'),
  ) as [Bytes, Bytes];
  if (nonce.length !== s.crypto_aead_xchacha20poly1305_ietf_NPUBBYTES)
    throw cryptoError('decryptFailed');
  let plaintext: Bytes;
  try {
    plaintext = s.crypto_aead_xchacha20poly1305_ietf_decrypt(
      null,
      ciphertext,
      utf8(associatedData),
      nonce,
      key,
    );
  } catch {
    throw cryptoError('decryptFailed');
  }
  try {
    return JSON.parse(fromUtf8(plaintext)) as unknown;
  } catch {
    throw cryptoError('corruptItem');
  }
}
