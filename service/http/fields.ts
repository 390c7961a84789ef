import { badRequest } from './errors';

/** A text member of a request body, 1 to `max` characters; anything else is a bad request. */
export function textField(body: Record<string, unknown>, name: string, max = 4096): string {
  const value = body[name];
  if (typeof value !== 'string' || value.length === 0 || value.length > max) throw badRequest();
  return value;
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
