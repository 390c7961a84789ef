import { discardBody, hostOrigin } from '../core/api';

/** One place to get the apps from, in the order the download page lists them. */
export interface DownloadTarget {
  id: string;
  name: string;
  kind: string;
  /** The link's text; none where there is nothing to get yet. */
  action: string | null;
}

export const downloadTargets: readonly DownloadTarget[] = [
  {
    id: 'chrome',
    name: 'Chrome, Edge and Brave',
    kind: 'Browser extension',
    action: 'Add from the Chrome Web Store',
  },
  {
    id: 'firefox',
    name: 'Firefox',
    kind: 'Browser extension',
    action: 'Add from Firefox Add-ons',
  },
  {
    id: 'windows',
    name: 'Windows 10 and 11',
    kind: 'Desktop app (64-bit)',
    action: 'Download the installer',
  },
  {
    id: 'macos',
    name: 'Mac (Apple silicon and Intel)',
    kind: 'Desktop app (.dmg)',
    action: 'Download the disk image',
  },
  { id: 'linux', name: 'Linux', kind: 'Desktop app (.deb)', action: 'Download the package' },
  {
    id: 'android',
    name: 'Android',
    kind: 'Phone app (testing)',
    action: 'Join the test on Google Play',
  },
  { id: 'ios', name: 'iPhone and iPad', kind: 'Phone app', action: null },
];

/**
 * The deployment's addresses and names, read when the pages are built:
 * the extension's two store listings, the web address shown to users (the
 * service origin when unset) and the publisher's legal name.
 */
export interface DownloadSettings {
  chromeStore: string;
  firefoxStore: string;
  webAddress: string;
  publisher: string;
}

export function downloadSettings(env: Record<string, unknown> = import.meta.env): DownloadSettings {
  const setting = (name: string, fallback: string) => {
    const value = env[name];
    return typeof value === 'string' && value !== '' ? value : fallback;
  };
  return {
    chromeStore: setting(
      'VITE_CHROME_STORE_URL',
      'https://chromewebstore.google.com/search/Tessalock',
    ),
    firefoxStore: setting(
      'VITE_FIREFOX_STORE_URL',
      'https://addons.mozilla.org/firefox/search/?q=Tessalock',
    ),
    webAddress: setting('VITE_WEB_ADDRESS', hostOrigin()),
    publisher: setting('VITE_PUBLISHER_NAME', 'Quorvane Ltd'),
  };
}

/** The download manifest as published; every field is checked before use. */
export interface DownloadManifest {
  files?: unknown;
  stores?: unknown;
}

export interface DownloadRow extends DownloadTarget {
  href: string | null;
  external: boolean;
  version?: string;
  size?: string;
  sha256?: string;
  signed?: boolean;
}

/** The manifest beside the page, never from a cache; none when it cannot be had or read. */
export async function fetchDownloadManifest(
  fetcher: typeof fetch = (...args) => fetch(...args),
): Promise<DownloadManifest | null> {
  try {
    const response = await fetcher('/downloads/manifest.json', { cache: 'no-store' });
    if (!response.ok) {
      discardBody(response);
      return null;
    }
    const manifest: unknown = await response.json();
    return isObject(manifest) ? manifest : null;
  } catch {
    return null;
  }
}

/** The value when it is an https address without white space, else none. */
export function httpsOrNull(value: unknown): string | null {
  return typeof value === 'string' && /^https:\/\/\S+$/.test(value) ? value : null;
}

const segment = /^[A-Za-z0-9_.-]+$/;

/** The address of a file under "/downloads/", or none for a path that would leave it. */
export function downloadPath(path: unknown): string | null {
  if (typeof path !== 'string') return null;
  const parts = path.split('/');
  const plain = parts.every((part) => segment.test(part) && part !== '..');
  return plain ? `/downloads/${path}` : null;
}

export function formatMegabytes(bytes: number): string {
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

/** The page's rows: store listings link out, builds link to their checked file, the rest wait. */
export function downloadRows(
  manifest: DownloadManifest | null,
  settings: Pick<DownloadSettings, 'chromeStore' | 'firefoxStore'> = downloadSettings(),
): DownloadRow[] {
  const files = new Map<string, Record<string, unknown>>();
  for (const file of Array.isArray(manifest?.files) ? manifest.files : []) {
    if (isObject(file) && typeof file.platform === 'string') files.set(file.platform, file);
  }
  const stores = isObject(manifest?.stores) ? manifest.stores : {};
  return downloadTargets.map((target): DownloadRow => {
    switch (target.id) {
      case 'chrome':
        return { ...target, href: settings.chromeStore, external: true };
      case 'firefox':
        return { ...target, href: settings.firefoxStore, external: true };
      case 'android':
        return { ...target, href: httpsOrNull(stores.android), external: true };
    }
    const file = files.get(target.id);
    const href = file ? downloadPath(file.path) : null;
    if (!file || !href) return { ...target, href: null, external: false };
    return {
      ...target,
      href,
      external: false,
      version: typeof file.version === 'string' ? file.version : undefined,
      size:
        typeof file.size === 'number' && Number.isFinite(file.size)
          ? formatMegabytes(file.size)
          : undefined,
      sha256: typeof file.sha256 === 'string' ? file.sha256 : undefined,
      signed: file.signed === true,
    };
  });
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
