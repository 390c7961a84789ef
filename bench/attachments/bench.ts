// Benchmarks the attachment viewers on a large video and a large photo, in the
// app's own web view and in headless Chromium on the same page script: opening
// the media player until playback, saving the file, and saving a photo edit,
// each with the peak memory (PSS) of the engine's processes meanwhile.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  statSync,
  symlinkSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { b64uEncode } from '../../web/core/crypto';
import { ensurePersonalVault, listFolders, uploadFile } from '../../web/core/operations';
import { createService } from '../../service/service';
import { sized } from '../smoke';
import { buildBenchPage, ROOT, signUpBenchAccount } from '../support';

const MIB = 1024 * 1024;
const VIDEO_BYTES = Number(process.env.BENCH_VIDEO_MIB ?? sized(100, 1)) * MIB;
const PHOTO = sized({ width: 6000, height: 4000 }, { width: 640, height: 480 });
// Frames of the clip the video repeats: a few seconds, or half a second in the smoke run.
const CLIP_FRAMES = sized(120, 15);
const EMAIL = 'bench@example.com';
const ENGINES = ['app', 'chromium'] as const;
type Engine = (typeof ENGINES)[number];

interface Phase {
  ms: number;
  peakKiB: number;
  beforeKiB: number;
  processes: number;
  detail?: Record<string, number>;
}

type Figures = Record<string, Phase | { skipped: string }>;

const required = [
  [join(ROOT, 'build', 'tessalock'), 'run `make build` first'],
  [join(ROOT, 'dist', 'index.html'), 'run `make build` first'],
  ['/usr/bin/chromium', 'apt-get install -y chromium'],
  ['/usr/bin/gst-launch-1.0', 'run scripts/deps.sh (gstreamer1.0-tools)'],
  ['/usr/bin/WebKitWebDriver', 'run scripts/deps.sh (webkit2gtk-driver)'],
] as const;

function checkPrerequisites(): void {
  const missing = required.filter(([path]) => !existsSync(path));
  if (missing.length) {
    for (const [path, fix] of missing) console.error(`missing ${path}: ${fix}`);
    process.exit(2);
  }
}

const children = new Set<ChildProcess>();

/** Runs a command without blocking this process, whose service it talks to; answers its output. */
function output(command: string, args: string[], input: string): Promise<string> {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'pipe'] });
    children.add(child);
    let text = '';
    let errors = '';
    child.stdout.on('data', (chunk: Buffer) => (text += chunk.toString()));
    child.stderr.on('data', (chunk: Buffer) => {
      errors += chunk.toString();
      // Progress lines of the measuring side; the engines' chatter is shown only on failure.
      for (const line of chunk.toString().split('\n'))
        if (line.startsWith('bench: ')) console.log(line.slice(7));
    });
    child.on('error', reject);
    child.on('close', (status) => {
      children.delete(child);
      if (status === 0) resolve(text);
      else reject(new Error(`${command} ended with ${status}:\n${errors.slice(-6000)}`));
    });
    child.stdin.end(input);
  });
}

function gst(...pipeline: string[]): void {
  execFileSync('gst-launch-1.0', ['-q', ...pipeline], { stdio: ['ignore', 'ignore', 'inherit'] });
}

/**
 * A WebM video (VP8, 960x540, 30 frames a second, no sound) of about `bytes`: a few
 * seconds of noise, which no encoder can shrink, encoded once and joined to itself.
 */
function makeVideo(folder: string, bytes: number): string {
  const clip = join(folder, 'clip.webm');
  gst(
    'videotestsrc',
    'pattern=snow',
    `num-buffers=${CLIP_FRAMES}`,
    '!',
    'video/x-raw,width=960,height=540,framerate=30/1',
    '!',
    'vp8enc',
    'deadline=1',
    'cpu-used=16',
    'threads=3',
    'end-usage=cbr',
    'target-bitrate=16000000',
    '!',
    'webmmux',
    '!',
    `filesink`,
    `location=${clip}`,
  );
  const copies = Math.max(1, Math.round(bytes / statSync(clip).size));
  // The splitting muxer's source plays a series of files as one stream, each
  // going on from where the one before ended: the clip's copies, by name order.
  const parts = join(folder, 'parts');
  mkdirSync(parts);
  for (let n = 0; n < copies; n += 1)
    symlinkSync(clip, join(parts, `part-${String(n).padStart(4, '0')}.webm`));
  const video = join(folder, 'clip-long.webm');
  gst(
    'splitmuxsrc',
    `location=${join(parts, 'part-*.webm')}`,
    '!',
    'webmmux',
    '!',
    'filesink',
    `location=${video}`,
  );
  return video;
}

/** A 24-megapixel JPEG photo of noise, about the size a camera makes. */
function makePhoto(folder: string): string {
  const photo = join(folder, 'photo.jpg');
  gst(
    'videotestsrc',
    'pattern=snow',
    'num-buffers=1',
    '!',
    `video/x-raw,width=${PHOTO.width},height=${PHOTO.height},format=I420`,
    '!',
    'jpegenc',
    'quality=75',
    '!',
    'filesink',
    `location=${photo}`,
  );
  return photo;
}

const mib = (kib: number) => kib / 1024;
const fixed = (value: number | undefined, digits: number) =>
  value === undefined || !Number.isFinite(value) ? '-' : value.toFixed(digits);

function table(figures: Record<Engine, Figures>, rows: [string, string][]): void {
  const head = `${''.padEnd(50)}${'app'.padStart(10)}${'chromium'.padStart(10)}${'app/chromium'.padStart(14)}`;
  console.log(`\n${head}`);
  const line = (title: string, app?: number, browser?: number, digits = 0) =>
    console.log(
      `${title.padEnd(50)}${fixed(app, digits).padStart(10)}${fixed(browser, digits).padStart(10)}${fixed(
        app !== undefined && browser !== undefined ? app / browser : undefined,
        2,
      ).padStart(14)}`,
    );
  for (const [key, title] of rows) {
    const [app, browser] = ENGINES.map((engine) => figures[engine][key]);
    const phase = (entry: typeof app) => (entry && 'ms' in entry ? entry : undefined);
    line(`${title}, ms`, phase(app)?.ms, phase(browser)?.ms);
    line(
      `  peak PSS meanwhile, MiB`,
      mib(phase(app)?.peakKiB ?? NaN),
      mib(phase(browser)?.peakKiB ?? NaN),
      1,
    );
    line(
      `  PSS before, MiB`,
      mib(phase(app)?.beforeKiB ?? NaN),
      mib(phase(browser)?.beforeKiB ?? NaN),
      1,
    );
    for (const [engine, entry] of [
      ['app', app],
      ['chromium', browser],
    ] as const)
      if (entry && 'skipped' in entry) console.log(`  not measured in ${engine}: ${entry.skipped}`);
  }
}

async function main(): Promise<void> {
  checkPrerequisites();
  const work = mkdtempSync(join(tmpdir(), 'attachments-bench-'));
  const cleanUp = () => {
    for (const child of children) child.kill('SIGTERM');
    rmSync(work, { recursive: true, force: true });
  };
  for (const signal of ['SIGINT', 'SIGTERM'] as const)
    process.once(signal, () => {
      cleanUp();
      process.exit(130);
    });
  // The service's clock runs ahead of the real one by more at each sign-in, so
  // that every authenticator code falls in a step of its own.
  let ahead = 0;
  const now = () => Date.now() + ahead;
  const service = await createService({
    db: join(work, 'service.db'),
    port: 0,
    now,
    pages: join(ROOT, 'dist'),
  });
  try {
    let started = performance.now();
    const videoPath = makeVideo(work, VIDEO_BYTES);
    const photoPath = makePhoto(work);
    const video = new Uint8Array(readFileSync(videoPath));
    const photo = new Uint8Array(readFileSync(photoPath));
    console.log(
      `made a ${(video.length / MIB).toFixed(1)} MiB WebM video and a ${PHOTO.width}x${PHOTO.height} JPEG of ${(photo.length / MIB).toFixed(1)} MiB in ${((performance.now() - started) / 1000).toFixed(0)} s`,
    );

    const { http, record, authKey, session, totpSecret } = await signUpBenchAccount(
      service.url,
      EMAIL,
      now,
    );
    const ops = { ...session, me: { record: { publicKey: record.publicKey } } };
    const [vault] = await ensurePersonalVault(http, ops, { folders: ['Files'] });
    const [folder] = await listFolders(http, vault!);
    started = performance.now();
    const uploaded = {
      video: await uploadFile(http, folder!, video),
      photo: await uploadFile(http, folder!, photo),
    };
    console.log(`uploaded both in ${((performance.now() - started) / 1000).toFixed(1)} s`);

    buildBenchPage(import.meta.dirname, join(work, 'page'));
    const job = {
      bundle: join(work, 'page', 'page.js'),
      css: join(work, 'page', 'tessalock-desktop.css'),
      service: service.url,
      folder: {
        id: folder!.id,
        vaultId: folder!.vaultId,
        name: folder!.name,
        kind: folder!.kind,
        key: await b64uEncode(folder!.key),
        keyVersion: folder!.keyVersion,
      },
      video: {
        fileId: uploaded.video.fileId,
        name: 'clip.webm',
        type: 'video/webm',
        size: video.length,
      },
      photo: {
        fileId: uploaded.photo.fileId,
        name: 'photo.jpg',
        type: 'image/jpeg',
        size: photo.length,
      },
    };
    const figures = {} as Record<Engine, Figures>;
    for (const engine of ENGINES) {
      ahead += 90_000;
      // The measuring side makes the code when it signs in: the engine may be slow to start.
      const signIn = {
        email: EMAIL,
        authKey,
        authenticator: { secret: totpSecret, aheadMs: ahead },
      };
      console.log(`measuring in ${engine}…`);
      figures[engine] = JSON.parse(
        await output(
          'python3',
          [join(import.meta.dirname, 'measure.py'), engine],
          JSON.stringify({ ...job, signIn }),
        ),
      ) as Figures;
    }
    console.log(
      `\nvideo ${(video.length / MIB).toFixed(1)} MiB, photo ${PHOTO.width}x${PHOTO.height} (${(photo.length / MIB).toFixed(1)} MiB JPEG); one run each; MiB = 1024 KiB`,
    );
    table(figures, [
      ['openPlayer', 'open the player -> playback'],
      ['saveVideo', 'save the video (player closed)'],
      ['openEditor', 'open the photo editor (download, decode)'],
      ['saveEdit', 'save an edit of the photo (brightness 150 %)'],
    ]);
    for (const engine of ENGINES) {
      const open = figures[engine].openPlayer;
      if (open && 'detail' in open && open.detail)
        console.log(
          `${engine}: the video had its object URL (download and decryption) after ${open.detail.loadedMs!.toFixed(0)} ms`,
        );
    }
    console.log(
      [
        '',
        'Opening the player or the editor is timed in the page, from mounting it until the',
        'video’s time has moved or the editor is shown. A save is timed from the request on',
        'the measuring side (WebDriver for the app, the DevTools pipe for Chromium) until the',
        'whole file is in the engine’s download folder. PSS is sampled every 50 ms over the',
        'engine’s processes (the app and its WebKit helpers, no bwrap wrappers; Chromium and',
        'its helpers). The app’s service requests go through its bridge; Chromium’s page is',
        'served by the service on the same origin. The web view has no canvas filters, so the',
        'app adjusts the pixels itself; Chromium filters.',
      ].join('\n'),
    );
  } finally {
    await service.close();
    cleanUp();
  }
}

await main();
