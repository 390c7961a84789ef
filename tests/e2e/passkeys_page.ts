// Bundled into the app's own page by test_passkeys.py: the desktop core's
// authenticator over the web view's crypto.subtle, making passkeys for the
// independent verifier.
import {
  createPasskey,
  derSignature,
  signWithPasskey,
} from '../../desktop/core/passkeys/authenticator';
import { toBase64url } from '../../web/core/passkeys/base64url';

const challenge = (text: string) => toBase64url(new TextEncoder().encode(text));

/** One passkey per uv setting, each with two assertions: its own client data and a given hash. */
export async function makePasskeys(rpId: string, origin: string) {
  const requests = [];
  for (const uv of [true, false]) {
    const made = await createPasskey({
      origin,
      rpId,
      challenge: challenge(`create ${uv}`),
      user: { id: toBase64url(new Uint8Array([4, 2])), name: 'ann@example.com' },
      uv,
    });
    const signed = await signWithPasskey({
      passkey: made.passkey,
      origin,
      challenge: challenge(`get ${uv}`),
      uv,
    });
    const clientDataHash = toBase64url(crypto.getRandomValues(new Uint8Array(32)));
    const hashed = await signWithPasskey({
      passkey: made.passkey,
      origin,
      challenge: '',
      clientDataHash,
      uv,
    });
    requests.push({
      rpId,
      uv,
      registration: made.response,
      assertions: [signed, { ...hashed, clientDataHash }],
    });
  }
  return requests;
}

/** Signatures until one has an r with its high bit set, which DER must lead with a zero byte. */
export async function highRSignature() {
  const keys = (await crypto.subtle.generateKey({ name: 'ECDSA', namedCurve: 'P-256' }, true, [
    'sign',
    'verify',
  ])) as CryptoKeyPair;
  const data = new TextEncoder().encode('data');
  for (let i = 0; i < 64; i++) {
    const raw = new Uint8Array(
      await crypto.subtle.sign({ name: 'ECDSA', hash: 'SHA-256' }, keys.privateKey, data),
    );
    if (raw[0]! >= 0x80) {
      const spki = new Uint8Array(await crypto.subtle.exportKey('spki', keys.publicKey));
      return {
        der: toBase64url(derSignature(raw)),
        spki: toBase64url(spki),
        data: toBase64url(data),
      };
    }
  }
  return null;
}
