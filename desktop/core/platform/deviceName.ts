/** The name under which this computer registers as a device. */
export function desktopDeviceName(userAgent: string): string {
  if (userAgent.includes('Windows')) return 'Tessalock desktop on Windows';
  if (userAgent.includes('Mac OS X') || userAgent.includes('Macintosh'))
    return 'Tessalock desktop on macOS';
  if (userAgent.includes('Linux')) return 'Tessalock desktop on Linux';
  return 'Tessalock desktop';
}
