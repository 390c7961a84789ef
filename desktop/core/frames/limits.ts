// The bounds of what pages, panels and apps may send; every violation is a
// 400 "bad_request".
import { ApiError } from '../../../web/core/api';

export const limits = {
  pages: 4,
  url: 2048,
  password: 1024,
  username: 1024,
  title: 200,
  query: 200,
  challenge: 2048,
  clientDataHash: 64,
  packageName: 255,
  credentials: 64,
  credentialId: 1400,
  userId: 1400,
  userName: 256,
  generated: { min: 4, max: 128 },
} as const;

export const badRequest = (): ApiError => new ApiError(400, 'bad_request');

/** A text of at most `max` characters (and at least `min`); absent counts as empty when allowed. */
export function textWithin(value: unknown, max: number, min = 0, fallback?: string): string {
  const text = value === undefined && fallback !== undefined ? fallback : value;
  if (typeof text !== 'string' || text.length < min || text.length > max) throw badRequest();
  return text;
}

export const optionalText = (value: unknown, max: number): string | undefined =>
  value === undefined || value === null ? undefined : textWithin(value, max);

export const passwordOf = (value: unknown): string => textWithin(value, limits.password, 1);
export const usernameOf = (value: unknown): string => textWithin(value, limits.username, 0, '');
export const titleOf = (value: unknown): string => textWithin(value, limits.title, 0, '');
export const queryOf = (value: unknown): string => textWithin(value, limits.query, 0, '');

/** One address that parses, at most 2,048 characters. */
export function pageOf(value: unknown): string {
  const page = textWithin(value, limits.url, 1);
  try {
    new URL(page);
  } catch {
    throw badRequest();
  }
  return page;
}

/** 1 to 4 addresses. */
export function pagesOf(value: unknown): string[] {
  if (!Array.isArray(value) || value.length < 1 || value.length > limits.pages) throw badRequest();
  return value.map(pageOf);
}

const idOf = (entry: unknown): unknown =>
  typeof entry === 'string' ? entry : (entry as { id?: unknown } | null)?.id;

const validId = (id: unknown): id is string =>
  typeof id === 'string' && id !== '' && id.length <= limits.credentialId;

/** A list of credential ids (texts or {id}): at most 64, each at most 1,400 characters. */
export function credentialIdsOf(value: unknown): string[] {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value) || value.length > limits.credentials) throw badRequest();
  return value.map((entry) => {
    const id = idOf(entry);
    if (!validId(id)) throw badRequest();
    return id;
  });
}

/** What a page sends is kept silently: the first 64 valid ids. */
export function pageCredentialIds(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value.map(idOf).filter(validId).slice(0, limits.credentials);
}

export function userOf(value: unknown): { id: string; name: string } {
  const user = value as { id?: unknown; name?: unknown } | null;
  if (typeof user !== 'object' || user === null) throw badRequest();
  return {
    id: textWithin(user.id, limits.userId, 1),
    name: textWithin(user.name, limits.userName, 0, ''),
  };
}
