// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { describe, expect, it } from 'vitest';
import { DownloadPage } from './DownloadPage';
import type { DownloadManifest } from './downloads';

const settings = {
  chromeStore: 'https://chrome.example/x',
  firefoxStore: 'https://fx.example/x',
  webAddress: 'https://vault.example',
  publisher: 'Example Ltd',
};

async function shown(manifest: DownloadManifest | null) {
  const root = document.createElement('div');
  await act(async () => {
    render(<DownloadPage settings={settings} fetchManifest={async () => manifest} />, root);
  });
  const entry = (name: string) =>
    [...root.querySelectorAll('li')].find((li) => li.querySelector('h2')?.textContent === name);
  return { root, entry };
}

describe('DownloadPage', () => {
  it('without a manifest links the stores out and says the rest are coming', async () => {
    const { root, entry } = await shown(null);
    expect(root.querySelector('h1')?.textContent).toBe('Get Tessalock');
    expect(root.querySelector('a[href="/"]')?.textContent).toBe('https://vault.example');
    expect(root.querySelector('a[href="/import"]')?.textContent).toBe('Import');
    const chrome = entry('Chrome, Edge and Brave')?.querySelector('a');
    expect(chrome?.getAttribute('href')).toBe('https://chrome.example/x');
    expect(chrome?.getAttribute('target')).toBe('_blank');
    expect(chrome?.getAttribute('rel')).toBe('noopener noreferrer');
    const soon = [...root.querySelectorAll('li')].filter((li) =>
      li.textContent?.includes('Coming soon.'),
    );
    expect(soon.map((li) => li.querySelector('h2')?.textContent)).toEqual([
      'Windows 10 and 11',
      'Mac (Apple silicon and Intel)',
      'Linux',
      'Android',
      'iPhone and iPad',
    ]);
  });

  it('shows a build with its version, size, signature and hash', async () => {
    const { entry } = await shown({
      files: [
        {
          platform: 'linux',
          path: 'linux/tessalock.deb',
          version: '1.2.0',
          size: 52_428_800,
          sha256: 'ab12',
          signed: true,
        },
        { platform: 'windows', path: 'win/setup.exe', signed: 'true' },
      ],
    });
    const linux = entry('Linux');
    expect(linux?.querySelector('.download-kind')?.textContent).toBe(
      'Desktop app (.deb), version 1.2.0, 50.0 MB',
    );
    const link = linux?.querySelector('a');
    expect(link?.getAttribute('href')).toBe('/downloads/linux/tessalock.deb');
    expect(link?.hasAttribute('download')).toBe(true);
    expect(linux?.textContent).toContain('Signed by Example Ltd.');
    expect(linux?.querySelector('code')?.textContent).toBe('ab12');
    expect(entry('Windows 10 and 11')?.textContent).not.toContain('Signed by');
  });
});
