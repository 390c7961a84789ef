/** The largest request body the service accepts (1 MiB); a saved item travels in one. */
export const maxRequestBytes = 1 << 20;

/**
 * Room in a save request for everything beside the sealed item: the request's own members,
 * its ids and numbers, the envelope's version and nonce, and the time the save stamps.
 */
const requestAllowance = 1024;
/** The authentication tag sealing adds to the plaintext. */
const tagBytes = 16;

const utf8 = new TextEncoder();

/** The request's size for a value whose JSON is `plain` bytes: sealed, then in base64url. */
const requestBytes = (plain: number) => Math.ceil(((plain + tagBytes) * 4) / 3) + requestAllowance;

/** Bytes of the request that saves this value, at most `requestAllowance` over the truth. */
export function itemRequestBytes(value: unknown): number {
  return requestBytes(utf8.encode(JSON.stringify(value) ?? '').length);
}

/**
 * More bytes than the value's JSON can take: no character of a text takes more than six
 * (written as an escape), and each member, key and value adds at most `perPart` beside its
 * texts. Walking the value costs far less than writing it out.
 */
function jsonBytesBound(value: unknown, depth = 0): number {
  const perPart = 32;
  if (typeof value === 'string') return value.length * 6 + perPart;
  // Numbers, true, false and null write as at most 24 characters.
  if (typeof value !== 'object' || value === null) return perPart;
  if (depth > 8) return Infinity;
  let bound = perPart;
  // Inherited members, if any, only make the bound larger; none is copied out to be walked.
  for (const key in value) {
    bound += key.length * 6 + jsonBytesBound((value as Record<string, unknown>)[key], depth + 1);
  }
  return bound;
}

/** Whether the service can take this value as one item, or refuses it as "too_large". */
export function itemFitsService(value: unknown): boolean {
  // Most items are far below the limit: a bound on their size settles it without writing them.
  if (requestBytes(jsonBytesBound(value)) <= maxRequestBytes) return true;
  return itemRequestBytes(value) <= maxRequestBytes;
}
