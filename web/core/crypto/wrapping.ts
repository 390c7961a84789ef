import { decodingAs, splitEnvelope, VERSION } from './envelope';
import { decodeB64u, encodeB64u, type Bytes } from './encoding';
import { cryptoError } from './errors';
import { randomNonce } from './random';
import { sodium } from './sodium';

export interface BoxKeyPair {
  publicKey: Bytes;
  privateKey: Bytes;
}

export async function newBoxKeyPair(): Promise<BoxKeyPair> {
  const { publicKey, privateKey } = (await sodium()).crypto_box_keypair();
  return { publicKey, privateKey };
}

/** Secret box of `secret` under `key`: "v1.<nonce>.<ciphertext>". */
export async function wrapKey(secret: Bytes, key: Bytes): Promise<string> {
  const s = await sodium();
  const nonce = randomNonce(s.crypto_secretbox_NONCEBYTES);
  const box = s.crypto_secretbox_easy(secret, nonce, key);
  return [VERSION, encodeB64u(nonce), encodeB64u(box)].join('.');
}

export async function unwrapKey(text: string, key: Bytes): Promise<Bytes> {
  const s = await sodium();
  const [nonce, box] = splitEnvelope(s, text, 3, 'wrappedFormat') as [Bytes, Bytes];
  if (nonce.length !== s.crypto_secretbox_NONCEBYTES || box.length < s.crypto_secretbox_MACBYTES) {
    throw cryptoError('unwrapFailed');
  }
  try {
    return s.crypto_secretbox_open_easy(box, nonce, key);
  } catch {
    throw cryptoError('unwrapFailed');
  }
}

/** Sealed box to an X25519 public key: "v1.<ciphertext>". */
export async function sealTo(publicKey: Bytes, bytes: Bytes): Promise<string> {
  const s = await sodium();
  return `${VERSION}.${encodeB64u(s.crypto_box_seal(bytes, publicKey))}`;
}

export async function sealToPublicKey(publicKey: string, bytes: Bytes): Promise<string> {
  return sealTo(decodeB64u(publicKey), bytes);
}

export async function openSealed(text: string, keyPair: BoxKeyPair): Promise<Bytes> {
  const s = await sodium();
  const [sealed] = decodingAs('unsealFailed', () => splitEnvelope(s, text, 2, 'sealedFormat')) as [
    Bytes,
  ];
  try {
    return s.crypto_box_seal_open(sealed, keyPair.publicKey, keyPair.privateKey);
  } catch {
    throw cryptoError('unsealFailed');
  }
}
