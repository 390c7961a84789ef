// Where the breach check asks: the desktop build sets the address for its
// pages; elsewhere the public range service.
declare global {
  var __tessalockRangeOrigin: string | undefined;
}

export const publicRangeOrigin = 'https://api.pwnedpasswords.com';
/** The breach service as users know it. */
export const breachServiceWebAddress = 'https://haveibeenpwned.com';

export function rangeOrigin(
  scope: { __tessalockRangeOrigin?: string | undefined } = globalThis,
): string {
  return scope.__tessalockRangeOrigin ?? publicRangeOrigin;
}
