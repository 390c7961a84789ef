import { ImportError } from '../readerKit/importError';
import type { BitwardenKeys } from './bitwardenKeys';

const encryptedValue = /^2\.([^|]*)\|([^|]*)\|([^|]*)$/;
const base64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;

function fromBase64(text: string): Uint8Array {
  if (!base64.test(text))
    throw new ImportError('bad_file', 'An encrypted value has malformed base64');
  return Uint8Array.from(atob(text), (char) => char.charCodeAt(0));
}

/** Equal bytes, compared in time that does not depend on where they differ. */
export function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  let difference = 0;
  for (let index = 0; index < a.length; index += 1) difference |= a[index]! ^ b[index]!;
  return difference === 0;
}

/**
 * Opens one "2.<iv>|<ciphertext>|<mac>" value: null when its MAC does not match the keys
 * (so a wrong password never reaches the cipher), else the plain text.
 */
export async function bitwardenDecrypt(
  value: unknown,
  keys: BitwardenKeys,
): Promise<string | null> {
  const parts = typeof value === 'string' ? encryptedValue.exec(value) : null;
  if (!parts) throw new ImportError('bad_file', "An encrypted value is not in Bitwarden's format");
  const [iv, ciphertext, mac] = parts.slice(1).map((part) => fromBase64(part!)) as [
    Uint8Array,
    Uint8Array,
    Uint8Array,
  ];
  const signed = new Uint8Array(iv.length + ciphertext.length);
  signed.set(iv);
  signed.set(ciphertext, iv.length);
  const expected = new Uint8Array(await crypto.subtle.sign('HMAC', keys.macKey, signed));
  if (!sameBytes(expected, mac)) return null;
  let plain: ArrayBuffer;
  try {
    plain = await crypto.subtle.decrypt(
      { name: 'AES-CBC', iv: iv as BufferSource },
      keys.encKey,
      ciphertext as BufferSource,
    );
  } catch {
    throw new ImportError('bad_file', 'An encrypted value does not decrypt');
  }
  return new TextDecoder().decode(plain);
}
