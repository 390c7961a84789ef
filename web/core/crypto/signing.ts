import { CryptoError, cryptoError } from './errors';
import { decodeB64u, encodeB64u, utf8, type Bytes } from './encoding';
import { sodium } from './sodium';

export interface SignKeyPair {
  /** 32 bytes */
  publicKey: Bytes;
  /** 64 bytes: the seed followed by the public key */
  privateKey: Bytes;
}

export type SignedField = string | Bytes;

/** context, a zero byte, then each field as a 32-bit big-endian length and its bytes. */
export function signedMessage(context: string, ...fields: readonly SignedField[]): Bytes {
  const parts = [context, ...fields].map((field) => {
    if (typeof field === 'string') return utf8(field);
    if (field instanceof Uint8Array) return field;
    throw cryptoError('badSignedField');
  });
  const [head, ...rest] = parts as [Bytes, ...Bytes[]];
  const message = new Uint8Array(
    head.length + 1 + rest.reduce((sum, part) => sum + 4 + part.length, 0),
  );
  const view = new DataView(message.buffer);
  message.set(head, 0);
  let offset = head.length + 1;
  for (const part of rest) {
    view.setUint32(offset, part.length, false);
    message.set(part, offset + 4);
    offset += 4 + part.length;
  }
  return message;
}

export async function signKeyPairFromSeed(seed: Bytes): Promise<SignKeyPair> {
  const { publicKey, privateKey } = (await sodium()).crypto_sign_seed_keypair(seed);
  return { publicKey, privateKey };
}

export async function newSignKeyPair(): Promise<SignKeyPair> {
  const { publicKey, privateKey } = (await sodium()).crypto_sign_keypair();
  return { publicKey, privateKey };
}

/** base64url Ed25519 signature of the signed message. */
export async function signDetached(
  privateKey: Bytes,
  context: string,
  ...fields: SignedField[]
): Promise<string> {
  const s = await sodium();
  return encodeB64u(s.crypto_sign_detached(signedMessage(context, ...fields), privateKey));
}

export async function verifyDetached(
  publicKey: string,
  signature: string,
  context: string,
  ...fields: SignedField[]
): Promise<void> {
  const s = await sodium();
  const message = signedMessage(context, ...fields);
  let valid = false;
  try {
    const keyBytes = decodeB64u(publicKey);
    const signatureBytes = decodeB64u(signature);
    valid =
      keyBytes.length === s.crypto_sign_PUBLICKEYBYTES &&
      signatureBytes.length === s.crypto_sign_BYTES &&
      s.crypto_sign_verify_detached(signatureBytes, message, keyBytes);
  } catch (error) {
    if (!(error instanceof CryptoError)) throw error;
  }
  if (!valid) throw cryptoError('badSignature');
}

/** Decodes a base64url key that is about to be signed over; undecodable counts as a bad signature. */
export async function signedKeyBytes(publicKey: string): Promise<Bytes> {
  try {
    return decodeB64u(publicKey);
  } catch (error) {
    if (error instanceof CryptoError) throw cryptoError('badSignature');
    throw error;
  }
}
