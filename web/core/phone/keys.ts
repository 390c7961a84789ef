import { b64uEncode, newBoxKeyPair, openSealed, type BoxKeyPair, type Bytes } from '../crypto';

/** A request's one-time X25519 pair and its public key as sent. */
export async function oneTimeKey(): Promise<{ keyPair: BoxKeyPair; requestPublicKey: string }> {
  const keyPair = await newBoxKeyPair();
  return { keyPair, requestPublicKey: await b64uEncode(keyPair.publicKey) };
}

/** Opens the vault master key that an approving device sealed to the request's key. */
export async function openPhoneSealed(
  request: { keyPair: BoxKeyPair },
  sealed: string,
): Promise<Bytes> {
  return openSealed(sealed, request.keyPair);
}
