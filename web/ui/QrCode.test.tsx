// @vitest-environment happy-dom
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { render } from 'preact';
import { afterEach, describe, expect, it } from 'vitest';
import { qrMatrix } from '../core/qr';
import { zbarDecodeFile } from '../core/qr/testing';
import { QrCode, qrPath } from './QrCode';

const run = promisify(execFile);

function draw(props: Parameters<typeof QrCode>[0]): HTMLElement {
  const root = document.createElement('div');
  document.body.append(root);
  render(<QrCode {...props} />, root);
  return root;
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('QrCode', () => {
  it('draws an SVG that a decoder reads back once rasterised', async () => {
    const text =
      'otpauth://totp/Tessalock:anna@example.org?secret=JBSWY3DPEHPK3PXP&issuer=Tessalock';
    const svg = draw({ text, label: 'Authenticator set-up code' }).querySelector('svg')!;
    expect(svg.getAttribute('role')).toBe('img');
    expect(svg.getAttribute('aria-label')).toBe('Authenticator set-up code');
    expect(svg.getAttribute('width')).toBe('180');
    expect(svg.getAttribute('height')).toBe('180');
    const side = qrMatrix(text).length + 8;
    expect(svg.getAttribute('viewBox')).toBe(`0 0 ${side} ${side}`);
    expect(svg.getAttribute('shape-rendering')).toBe('crispEdges');
    const rect = svg.querySelector('rect')!;
    expect([rect.getAttribute('width'), rect.getAttribute('fill')]).toEqual([
      String(side),
      '#ffffff',
    ]);
    expect(svg.querySelectorAll('path')).toHaveLength(1);
    expect(svg.querySelector('path')!.getAttribute('fill')).toBe('#000000');

    const dir = await mkdtemp(join(tmpdir(), 'qrcode-'));
    try {
      await writeFile(join(dir, 'code.svg'), svg.outerHTML);
      await run('rsvg-convert', [
        '-w',
        '400',
        '-h',
        '400',
        '-o',
        join(dir, 'code.png'),
        join(dir, 'code.svg'),
      ]);
      expect((await readFile(join(dir, 'code.png'))).length).toBeGreaterThan(0);
      const back = new TextDecoder().decode(await zbarDecodeFile(join(dir, 'code.png')));
      expect(back).toBe(text);
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  });

  it('takes its size and quiet zone from the props', () => {
    const svg = draw({ text: 'a', label: 'A', size: 96, quiet: 2 }).querySelector('svg')!;
    expect(svg.getAttribute('width')).toBe('96');
    expect(svg.getAttribute('viewBox')).toBe('0 0 25 25');
  });

  it('asks for the words when the text does not fit', () => {
    const root = draw({ text: 'x'.repeat(363), label: 'Key part' });
    expect(root.querySelector('svg')).toBeNull();
    expect(root.querySelector('[role="alert"]')!.textContent).toBe(
      'Could not draw the QR code (payload is too long for a version-14 QR code at level M: 363 bytes, ' +
        'limit 362). Use the words instead.',
    );
  });
});

describe('qrPath', () => {
  it('writes one rectangle per horizontal dark run, shifted by the quiet zone', () => {
    expect(
      qrPath(
        [
          [1, 1, 0],
          [0, 1, 1],
          [1, 0, 1],
        ],
        4,
      ),
    ).toBe('M4 4h2v1h-2zM5 5h2v1h-2zM4 6h1v1h-1zM6 6h1v1h-1z');
  });
});
