import { createPublicKey, verify } from 'node:crypto';

/** The signed bytes: the context, a zero byte, then each field as a 32-bit big-endian length and its bytes. */
export function signedMessage(
  context: string,
  ...fields: ReadonlyArray<string | Uint8Array>
): Buffer {
  const parts: Buffer[] = [Buffer.from(context, 'utf8'), Buffer.alloc(1)];
  for (const field of fields) {
    const bytes = typeof field === 'string' ? Buffer.from(field, 'utf8') : Buffer.from(field);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(bytes.length);
    parts.push(length, bytes);
  }
  return Buffer.concat(parts);
}

/** Ed25519 check of a detached signature with a raw 32-byte public key. */
export function verifySignature(
  publicKey: Uint8Array,
  signature: Uint8Array,
  message: Uint8Array,
): boolean {
  if (publicKey.length !== 32 || signature.length !== 64) return false;
  try {
    const key = createPublicKey({
      key: { kty: 'OKP', crv: 'Ed25519', x: Buffer.from(publicKey).toString('base64url') },
      format: 'jwk',
    });
    return verify(null, message, key, signature);
  } catch {
    return false;
  }
}
