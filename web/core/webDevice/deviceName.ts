// Ordered: Edge's text also names Chrome and Safari, Chrome's names Safari, and Android's names Linux.
const browsers: readonly (readonly [marker: string, name: string])[] = [
  ['Edg/', 'Edge'],
  ['Firefox/', 'Firefox'],
  ['Chrome/', 'Chrome'],
  ['Safari/', 'Safari'],
];

const systems: readonly (readonly [markers: readonly string[], name: string])[] = [
  [['Windows'], 'Windows'],
  [['Android'], 'Android'],
  [['iPhone', 'iPad'], 'iOS'],
  [['Mac OS X'], 'macOS'],
  [['Linux'], 'Linux'],
];

/** "<browser> on <system>", or the browser alone when the system is not recognised. */
export function browserDeviceName(
  userAgent: string = globalThis.navigator?.userAgent ?? '',
): string {
  const browser = browsers.find(([marker]) => userAgent.includes(marker))?.[1] ?? 'A browser';
  const system = systems.find(([markers]) => markers.some((m) => userAgent.includes(m)))?.[1];
  return system ? `${browser} on ${system}` : browser;
}
