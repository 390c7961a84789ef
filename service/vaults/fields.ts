import { badRequest } from '../http/errors';

/** Largest encrypted text of one record (an item's ciphertext, a sealed preferences record). */
export const MAX_SEALED_TEXT = 512 * 1024;

/** Client-chosen identifiers in paths: letters, digits, "-" and "_", at most 64. */
export function idParam(value: string | undefined): string {
  if (value === undefined || !/^[A-Za-z0-9_-]{1,64}$/.test(value)) throw badRequest();
  return value;
}

/** A whole number from `min` up. */
export function countField(body: Record<string, unknown>, name: string, min = 0): number {
  const value = body[name];
  if (!Number.isSafeInteger(value) || (value as number) < min) throw badRequest();
  return value as number;
}

/** An encrypted text of 1 to `max` characters. */
export function sealedField(
  body: Record<string, unknown>,
  name: string,
  max = MAX_SEALED_TEXT,
): string {
  const value = body[name];
  if (typeof value !== 'string' || value.length === 0 || value.length > max) throw badRequest();
  return value;
}
