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

/** Whether the service can take this value as one item, or refuses it as "too_large". */
export function itemFitsService(value: unknown): boolean {
  const json = JSON.stringify(value) ?? '';
  // No character takes more than three bytes in UTF-8, so most items need no counting.
  if (requestBytes(json.length * 3) <= maxRequestBytes) return true;
  return requestBytes(utf8.encode(json).length) <= maxRequestBytes;
}
