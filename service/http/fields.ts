import { badRequest } from './errors';

/** A text member of a request body, 1 to `max` characters; anything else is a bad request. */
export function textField(body: Record<string, unknown>, name: string, max = 4096): string {
  const value = body[name];
  if (typeof value !== 'string' || value.length === 0 || value.length > max) throw badRequest();
  return value;
}

/**
 * Characters that make a name read as something else: NUL and the other
 * control characters, DEL, and the bidirectional overrides and isolates.
 */
// eslint-disable-next-line no-control-regex -- control characters are what it looks for
const MISLEADING = /[\u0000-\u001f\u007f\u202a-\u202e\u2066-\u2069]/;

/** Whether a name or an e-mail kept in the clear reads as what it is. */
export const isPlainText = (text: string): boolean => !MISLEADING.test(text);

/** A name or address the service keeps in the clear and shows to people: `textField` without misleading characters. */
export function plainTextField(body: Record<string, unknown>, name: string, max = 4096): string {
  const text = textField(body, name, max);
  if (!isPlainText(text)) throw badRequest();
  return text;
}

/** Bytes of an unpadded base64url member; only the canonical spelling is accepted. */
export function bytesField(body: Record<string, unknown>, name: string, length?: number): Buffer {
  const text = textField(body, name);
  const bytes = Buffer.from(text, 'base64url');
  if (!/^[A-Za-z0-9_-]+$/.test(text) || bytes.toString('base64url') !== text) throw badRequest();
  if (length !== undefined && bytes.length !== length) throw badRequest();
  return bytes;
}

/** Client-chosen identifiers: letters, digits, "-" and "_", at most 64. */
export function idField(body: Record<string, unknown>, name: string): string {
  const value = textField(body, name, 64);
  if (!/^[A-Za-z0-9_-]+$/.test(value)) throw badRequest();
  return value;
}
