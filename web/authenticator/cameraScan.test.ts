// Scanning with a camera in Debian's Chromium, whose fake camera plays a Y4M
// picture of a QR code: the reader's own modules open the rear camera, decode
// frames until the code is found, and let the camera go.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser } from 'playwright-core';
import { build, type Rolldown } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { qrPixels } from './qrTesting';

const uri = 'otpauth://totp/Camera:ann@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Camera';

/** One 4:2:0 frame, repeated: the grey levels of the pixels, colour planes neutral. */
function y4m(text: string): Buffer {
  const pixels = qrPixels(text, { scale: 6 });
  const width = pixels.width + (pixels.width % 2);
  const height = pixels.height + (pixels.height % 2);
  const luma = Buffer.alloc(width * height, 235);
  for (let y = 0; y < pixels.height; y++) {
    for (let x = 0; x < pixels.width; x++) {
      luma[y * width + x] = pixels.data[(y * pixels.width + x) * 4]! ? 235 : 16;
    }
  }
  const chroma = Buffer.alloc((width / 2) * (height / 2) * 2, 128);
  const frame = Buffer.concat([Buffer.from('FRAME\n'), luma, chroma]);
  const header = Buffer.from(`YUV4MPEG2 W${width} H${height} F10:1 Ip A1:1 C420jpeg\n`);
  return Buffer.concat([header, ...Array.from({ length: 10 }, () => frame)]);
}

let folder: string;
let browser: Browser;
let script: string;

beforeAll(async () => {
  folder = await mkdtemp(join(tmpdir(), 'camera-scan-'));
  const video = join(folder, 'code.y4m');
  await writeFile(video, y4m(uri));
  const bundled = (await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      write: false,
      minify: false,
      lib: {
        entry: resolve(import.meta.dirname, 'qrReader.ts'),
        formats: ['iife'],
        name: 'reader',
      },
    },
  })) as Rolldown.RolldownOutput[];
  script = bundled[0]!.output[0].code;
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-dev-shm-usage',
      '--use-fake-ui-for-media-stream',
      '--use-fake-device-for-media-stream',
      `--use-file-for-fake-video-capture=${video}`,
    ],
  });
}, 120_000);

afterAll(async () => {
  await browser?.close();
  if (folder) await rm(folder, { recursive: true, force: true });
});

describe('camera scanning', () => {
  it('finds the code in the camera frames and releases the camera', async () => {
    const page = await browser.newPage();
    await page.route('http://localhost/**', (route) =>
      route.fulfill({ contentType: 'text/html', body: '<!doctype html><video muted></video>' }),
    );
    await page.goto('http://localhost/');
    await page.addScriptTag({ content: script });
    const seen = await page.evaluate(async () => {
      type Reader = typeof import('./qrReader');
      const { openCamera, watchFrames, releaseCamera } = (window as unknown as { reader: Reader })
        .reader;
      const stream = await openCamera();
      const video = document.querySelector('video')!;
      video.srcObject = stream;
      await video.play();
      const text = await new Promise<string>((found) => watchFrames(video, found));
      const [track] = stream.getVideoTracks();
      releaseCamera(stream);
      return { text, state: track!.readyState };
    });
    expect(seen).toEqual({ text: uri, state: 'ended' });
    await page.close();
  });
});
