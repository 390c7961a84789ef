import { DEVICE_CERTIFICATE_CONTEXT } from './contexts';
import { signedMessage, verifySignature } from './signatures';

const bytes = (text: string): Buffer => Buffer.from(text, 'base64url');

/** Checks a base64url signature against a base64url public key. */
export function verifyBase64url(
  publicKey: string,
  signature: string,
  message: Uint8Array,
): boolean {
  return verifySignature(bytes(publicKey), bytes(signature), message);
}

/** Whether the account signing key certified this device's keys. */
export function deviceCertified(
  accountSignPublicKey: string | null,
  device: { id: string; box_public_key: string; sign_public_key: string; certificate: string },
): boolean {
  if (!accountSignPublicKey) return false;
  const message = signedMessage(
    DEVICE_CERTIFICATE_CONTEXT,
    device.id,
    bytes(device.box_public_key),
    bytes(device.sign_public_key),
  );
  return verifyBase64url(accountSignPublicKey, device.certificate, message);
}
