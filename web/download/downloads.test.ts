import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import {
  downloadPath,
  downloadRows,
  downloadSettings,
  downloadTargets,
  fetchDownloadManifest,
  formatMegabytes,
  httpsOrNull,
} from './downloads';

const stores = { chromeStore: 'https://chrome.example/x', firefoxStore: 'https://fx.example/x' };

describe('downloadPath', () => {
  it.each([
    ['linux/tessalock_1.2.0-1_amd64.deb', '/downloads/linux/tessalock_1.2.0-1_amd64.deb'],
    ['Tessalock-1.2.0.dmg', '/downloads/Tessalock-1.2.0.dmg'],
    ['my file.exe', null],
    ['../secret', null],
    ['linux/../../etc/passwd', null],
    ['/etc/passwd', null],
    ['linux//a.deb', null],
    ['linux/', null],
    ['', null],
    ['https://evil.example/a.exe', null],
    [42, null],
  ])('%j → %j', (path, expected) => {
    expect(downloadPath(path)).toBe(expected);
  });
});

describe('httpsOrNull', () => {
  it.each([
    ['https://play.google.com/apps/testing/x', 'https://play.google.com/apps/testing/x'],
    ['https://', null],
    ['https://play.google.com/a b', null],
    ['http://play.google.com/', null],
    ['javascript:alert(1)', null],
    [' https://a.example', null],
    [null, null],
  ])('%j → %j', (value, expected) => {
    expect(httpsOrNull(value)).toBe(expected);
  });
});

describe('formatMegabytes', () => {
  it.each([
    [52_428_800, '50.0 MB'],
    [1_572_864, '1.5 MB'],
    [0, '0.0 MB'],
  ])('%d → %s', (bytes, text) => {
    expect(formatMegabytes(bytes)).toBe(text);
  });
});

describe('downloadRows', () => {
  it('without a manifest links only the browser stores', () => {
    const rows = downloadRows(null, stores);
    expect(rows.map((row) => row.id)).toEqual(downloadTargets.map((target) => target.id));
    expect(rows.map((row) => [row.id, row.href, row.external])).toEqual([
      ['chrome', 'https://chrome.example/x', true],
      ['firefox', 'https://fx.example/x', true],
      ['windows', null, false],
      ['macos', null, false],
      ['linux', null, false],
      ['android', null, true],
      ['ios', null, false],
    ]);
  });

  it('links checked files with their details, a later entry winning', () => {
    const rows = downloadRows(
      {
        files: [
          { platform: 'linux', path: 'old.deb', version: '0.9', size: 1 },
          {
            platform: 'linux',
            path: 'linux/tessalock_1.2.0_amd64.deb',
            version: '1.2.0',
            size: 52_428_800,
            sha256: 'ab12',
            signed: true,
          },
          { platform: 'windows', path: '../evil.exe', version: '1.2.0', size: 10 },
          { platform: 'macos', path: 'Tessalock.dmg', version: '1.2.0', signed: 'true' },
        ],
        stores: { android: 'https://play.google.com/apps/testing/x' },
      },
      stores,
    );
    const row = (id: string) => rows.find((candidate) => candidate.id === id);
    expect(row('linux')).toMatchObject({
      href: '/downloads/linux/tessalock_1.2.0_amd64.deb',
      external: false,
      version: '1.2.0',
      size: '50.0 MB',
      sha256: 'ab12',
      signed: true,
    });
    expect(row('windows')).toMatchObject({ href: null });
    expect(row('macos')).toMatchObject({ href: '/downloads/Tessalock.dmg', signed: false });
    expect(row('macos')?.size).toBeUndefined();
    expect(row('android')).toMatchObject({
      href: 'https://play.google.com/apps/testing/x',
      external: true,
    });
  });

  it('refuses an Android address that is not https', () => {
    const rows = downloadRows({ stores: { android: 'http://play.example/x' } }, stores);
    expect(rows.find((row) => row.id === 'android')?.href).toBeNull();
  });
});

describe('fetchDownloadManifest', () => {
  it('asks past every cache and returns the manifest', async () => {
    const fetcher = vi.fn(async () => Response.json({ files: [] }));
    expect(await fetchDownloadManifest(fetcher)).toEqual({ files: [] });
    expect(fetcher).toHaveBeenCalledWith('/downloads/manifest.json', { cache: 'no-store' });
  });

  it.each([
    ['a missing file', async () => new Response('no', { status: 404 })],
    ['unreadable JSON', async () => new Response('{', { status: 200 })],
    ['a network failure', () => Promise.reject(new TypeError('offline'))],
  ])('gives none for %s', async (_case, fetcher) => {
    expect(await fetchDownloadManifest(fetcher)).toBeNull();
  });
});

describe('downloadSettings', () => {
  it('reads the build settings, else falls back', () => {
    const set = downloadSettings({
      VITE_CHROME_STORE_URL: 'https://c.example',
      VITE_FIREFOX_STORE_URL: 'https://f.example',
      VITE_WEB_ADDRESS: 'https://vault.example',
      VITE_PUBLISHER_NAME: 'Example Ltd',
    });
    expect(set).toEqual({
      chromeStore: 'https://c.example',
      firefoxStore: 'https://f.example',
      webAddress: 'https://vault.example',
      publisher: 'Example Ltd',
    });
    expect(downloadSettings({}).chromeStore).toMatch(/^https:\/\//);
  });
});

describe('web application manifest', () => {
  it('has exactly the published fields', () => {
    const file = resolve(import.meta.dirname, '../public/manifest.webmanifest');
    expect(JSON.parse(readFileSync(file, 'utf8'))).toEqual({
      name: 'Tessalock',
      short_name: 'Tessalock',
      description: 'Kept safe. Opened together.',
      start_url: '/vault',
      scope: '/',
      display: 'standalone',
      background_color: '#1d2023',
      theme_color: '#1d2023',
      icons: [{ src: '/icon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any maskable' }],
    });
  });
});
