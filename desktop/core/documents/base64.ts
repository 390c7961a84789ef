// File contents inside messages: one standard base64 text of the whole content.
import { ApiError } from '../../../web/core/api';

// A multiple of 3, so that every piece but the last encodes without padding and
// the pieces joined are the base64 of the whole.
const bytesPerPiece = 3 * 10_922;
// A multiple of 4: each piece of the text decodes on its own.
const charsPerPiece = 32_768;

export function encodeBase64(bytes: Uint8Array): string {
  const pieces: string[] = [];
  for (let at = 0; at < bytes.length; at += bytesPerPiece) {
    const piece = bytes.subarray(at, at + bytesPerPiece);
    let binary = '';
    for (let i = 0; i < piece.length; i += 4096)
      binary += String.fromCharCode(...piece.subarray(i, i + 4096));
    pieces.push(btoa(binary));
  }
  return pieces.join('');
}

/** The bytes of a standard, padded base64 text; anything else is 400 "bad_request". */
export function decodeBase64(text: unknown): Uint8Array {
  if (
    typeof text !== 'string' ||
    text.length % 4 !== 0 ||
    !/^[A-Za-z0-9+/]*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/.test(text)
  )
    throw new ApiError(400, 'bad_request');
  const size = (text.length / 4) * 3 - (text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0);
  const bytes = new Uint8Array(size);
  let written = 0;
  for (let at = 0; at < text.length; at += charsPerPiece) {
    const binary = atob(text.slice(at, at + charsPerPiece));
    for (let i = 0; i < binary.length; i += 1) bytes[written + i] = binary.charCodeAt(i);
    written += binary.length;
  }
  return bytes;
}
