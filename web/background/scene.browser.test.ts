// The scene as the web build bundles it, in Debian's Chromium with software WebGL.
import { mkdtempSync } from 'node:fs';
import { readFile, rm } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../../service/testing/chromium';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PHASE_SECONDS, type Phase } from './cycle';

const ROOT = resolve(import.meta.dirname, '../..');
const PAGE = `<!doctype html><meta charset="utf-8"><title>scene</title>
<style>html,body{margin:0;background:#000}canvas{display:block;width:480px;height:300px}</style>
<canvas id="scene"></canvas>
<script type="module">
  import * as background from './scene.js';
  const calls = { frames: 0 };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => (calls.frames++, request(callback));
  window.sceneCalls = calls;
  window.startScene = (options) => {
    window.sceneHandle = background.startTessalockBackground(document.getElementById('scene'), options);
    return true;
  };
</script>`;

let folder: string;
let server: Server;
let browser: Browser;
let address: string;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'scene-'));
  await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      outDir: folder,
      emptyOutDir: true,
      lib: { entry: join(ROOT, 'web/background/scene.ts'), formats: ['es'], fileName: 'scene' },
    },
  });
  server = createServer((request, response) => {
    const name = normalize(request.url ?? '/').replace(/^\/+/, '');
    if (!name || name === 'index.html') {
      response.writeHead(200, { 'content-type': 'text/html' });
      response.end(PAGE);
      return;
    }
    readFile(join(folder, name)).then(
      (body) => {
        const type = extname(name) === '.js' ? 'text/javascript' : 'application/octet-stream';
        response.writeHead(200, { 'content-type': type });
        response.end(body);
      },
      () => {
        response.writeHead(404);
        response.end();
      },
    );
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  address = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
  browser = await launchChromium(['--use-angle=swiftshader', '--enable-unsafe-swiftshader']);
}, 180_000);

afterAll(async () => {
  await browser?.close();
  // Nothing to close when the set-up failed before the server started.
  if (server) await new Promise((done) => server!.close(done));
  if (folder) await rm(folder, { recursive: true, force: true });
});

async function openScene(reducedMotion: boolean, options: Record<string, unknown>): Promise<Page> {
  const page = await browser.newPage({ viewport: { width: 480, height: 300 } });
  await page.emulateMedia({ reducedMotion: reducedMotion ? 'reduce' : 'no-preference' });
  await page.goto(address);
  await page.waitForFunction(() => 'startScene' in window);
  await page.evaluate(
    (sent) => (window as unknown as { startScene(o: unknown): boolean }).startScene(sent),
    options,
  );
  return page;
}

/** The mean lightness (0 to 1) of a PNG, decoded by the browser. */
const lightness = (page: Page, png: Buffer) =>
  page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = Object.assign(document.createElement('canvas'), {
      width: image.width,
      height: image.height,
    });
    const context = canvas.getContext('2d')!;
    context.drawImage(image, 0, 0);
    const { data: pixels } = context.getImageData(0, 0, image.width, image.height);
    let sum = 0;
    for (let i = 0; i < pixels.length; i += 4) sum += pixels[i]! + pixels[i + 1]! + pixels[i + 2]!;
    return sum / (pixels.length / 4) / 3 / 255;
  }, png.toString('base64'));

const frames = (page: Page) =>
  page.evaluate(() => (window as unknown as { sceneCalls: { frames: number } }).sceneCalls.frames);

describe('sign-in background scene in Chromium', () => {
  it('draws one identical still frame with reduced motion, and steps its phases in order', async () => {
    const shots: Buffer[] = [];
    let entered: { phase: string; at: number }[] = [];
    for (let start = 0; start < 2; start++) {
      const page = await openScene(true, { lite: true, fit: 'element' });
      await page.waitForTimeout(300);
      expect(await frames(page)).toBe(0);
      shots.push(await page.locator('#scene').screenshot());
      if (start === 0)
        entered = await page.evaluate(() => {
          const testing = (
            window as unknown as {
              sceneHandle: { testing: { phase: string; time: number; advance(s: number): void } };
            }
          ).sceneHandle.testing;
          const seen = [{ phase: testing.phase, at: testing.time }];
          for (let step = 0; step < 60 * 90; step++) {
            testing.advance(1 / 60);
            if (testing.phase !== seen[seen.length - 1]!.phase)
              seen.push({ phase: testing.phase, at: testing.time });
          }
          return seen;
        });
      await page.close();
    }
    expect(shots[0]!.equals(shots[1]!)).toBe(true);
    // The still frame shows 8 s of simulated time.
    expect(entered[0]!.at).toBeCloseTo(8, 6);
    const order = entered.map(({ phase }) => phase).join(' ');
    expect(order).toMatch(/heat travel dock (fuse wait unbolt open rebolt|deny) ret idle/);
    expect(order).not.toMatch(/deny ret idle heat travel dock deny/);
    for (let i = 1; i < entered.length - 1; i++) {
      const phase = entered[i]!.phase as Phase;
      const lasted = entered[i + 1]!.at - entered[i]!.at;
      if (phase === 'idle') expect(lasted).toBeGreaterThan(2.2 - 0.02);
      else expect(Math.abs(lasted - PHASE_SECONDS[phase])).toBeLessThan(0.02);
    }
  }, 150_000);

  it('frames the door from the first frame', async () => {
    const page = await browser.newPage({ viewport: { width: 480, height: 300 } });
    await page.goto(address);
    await page.waitForFunction(() => 'startScene' in window);
    // Read as it starts, before any animation frame could step the scene.
    const distance = await page.evaluate(() => {
      const scope = window as unknown as {
        startScene(o: unknown): boolean;
        sceneHandle: { testing: { camera: { position: { z: number } } } };
      };
      scope.startScene({ lite: true, fit: 'element' });
      return scope.sceneHandle.testing.camera.position.z;
    });
    expect(distance).toBeGreaterThan(10);
    await page.close();
  }, 150_000);

  it('glows only where it is hot: the full scene is as light as the lite one', async () => {
    const shown: number[] = [];
    for (const lite of [true, false]) {
      const page = await openScene(true, { lite, fit: 'element' });
      await page.waitForTimeout(300);
      shown.push(await lightness(page, await page.locator('#scene').screenshot()));
      await page.close();
    }
    const [lite, full] = shown as [number, number];
    expect(full).toBeLessThan(lite + 0.06);
  }, 150_000);

  it('animates, pauses while its context is lost, and frees once on a second dispose', async () => {
    const page = await openScene(false, { lite: false, fit: 'element' });
    await page.waitForFunction(
      () => (window as unknown as { sceneCalls: { frames: number } }).sceneCalls.frames > 5,
      undefined,
      { timeout: 0 },
    );
    // A lost context stops the loop and marks the scene; a restored one clears the mark and draws again.
    const lost = await page.evaluate(async () => {
      const handle = (
        window as unknown as {
          sceneHandle: {
            degraded: boolean;
            testing: { renderer: { getContext(): WebGLRenderingContext } };
          };
        }
      ).sceneHandle;
      const calls = (window as unknown as { sceneCalls: { frames: number } }).sceneCalls;
      const control = handle.testing.renderer.getContext().getExtension('WEBGL_lose_context')!;
      // Waits for a condition, however slow the machine; the test's own limit ends a hang.
      const until = async (condition: () => boolean) => {
        while (!condition()) await new Promise((done) => setTimeout(done, 50));
      };
      control.loseContext();
      await until(() => handle.degraded);
      const before = calls.frames;
      await new Promise((done) => setTimeout(done, 300));
      const still = calls.frames - before;
      control.restoreContext();
      await until(() => !handle.degraded && calls.frames - before > 2);
      return { degraded: true, still, restored: handle.degraded, after: calls.frames - before };
    });
    expect(lost).toMatchObject({ degraded: true, restored: false });
    expect(lost.still).toBeLessThanOrEqual(1);
    expect(lost.after).toBeGreaterThan(2);
    const result = await page.evaluate(() => {
      const handle = (
        window as unknown as {
          sceneHandle: {
            dispose(): void;
            setGround(c: string): void;
            testing: { renderer: { dispose(): void } };
          };
        }
      ).sceneHandle;
      let freed = 0;
      const dispose = handle.testing.renderer.dispose.bind(handle.testing.renderer);
      handle.testing.renderer.dispose = () => (freed++, dispose());
      handle.dispose();
      handle.dispose();
      handle.setGround('#ffffff');
      return freed;
    });
    expect(result).toBe(1);
    const settled = await frames(page);
    await page.waitForTimeout(300);
    expect(await frames(page)).toBeLessThanOrEqual(settled + 1);
    await page.close();
  }, 180_000);
});
