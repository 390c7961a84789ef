// The page side of the attachments benchmark, the same script in the app's web
// view and in Chromium: signs in, then opens the media player, saves files and
// saves a photo edit through the vault's own components, in a layer of its own
// over whatever page is loaded.
import { render, type ComponentChildren } from 'preact';
import { AppContext, idleAppContext } from '../../web/pageKit/AppContext';
import { downloadBytes } from '../../web/pageKit/downloadBytes';
import { createHttp, type CookieClient } from '../../web/core/api';
import { b64uDecode } from '../../web/core/crypto';
import type { FolderKind } from '../../web/core/crypto';
import { downloadFile, type OpsFolder } from '../../web/core/operations';
import { MediaPlayer } from '../../web/vault/attachments/MediaPlayer';
import { PhotoEditorDialog } from '../../web/vault/attachments/PhotoEditorDialog';
import type { Attachment } from '../../web/vault/attachments/previews';

export interface SignIn {
  email: string;
  authKey: string;
  code: string;
}

export interface FolderJob {
  id: string;
  vaultId: string;
  name: string;
  kind: FolderKind;
  key: string;
  keyVersion: number;
}

const waitLimitMs = 240_000;

let http: CookieClient | undefined;
let folder: OpsFolder | undefined;
let layer: HTMLElement | undefined;
let saved: Promise<string | undefined> | undefined;

function ready(): { http: CookieClient; folder: OpsFolder } {
  if (!http || !folder) throw new Error('not signed in');
  return { http, folder };
}

/** Signs in through the desktop program's bridge where there is one, else on the page's origin. */
async function signIn({
  email,
  authKey,
  code,
  folder: job,
}: SignIn & { folder: FolderJob }): Promise<string> {
  const host = globalThis.__tessalockHost;
  http = host ? createHttp({ base: host.origin, fetch: host.fetch }) : createHttp();
  await http.post('/api/login', { email, authKey });
  await http.post('/api/login/totp', { code });
  folder = {
    id: job.id,
    vaultId: job.vaultId,
    name: job.name,
    kind: job.kind,
    key: await b64uDecode(job.key),
    keyVersion: job.keyVersion,
    readOnly: false,
    parentId: null,
  };
  return host ? 'bridge' : 'page';
}

function show(children: ComponentChildren): HTMLElement {
  close();
  layer = document.createElement('div');
  layer.className = 'attachments-bench';
  document.body.append(layer);
  render(
    <AppContext.Provider value={idleAppContext(ready().http)}>{children}</AppContext.Provider>,
    layer,
  );
  return layer;
}

/** Unmounts what is shown, which revokes its object URLs. */
function close(): void {
  if (!layer) return;
  render(null, layer);
  layer.remove();
  layer = undefined;
}

/** Polls `probe` until it answers something or throws; `state` tells what there was at the end. */
function until<T>(probe: () => T | undefined, what: string, state = () => ''): Promise<T> {
  const start = performance.now();
  return new Promise((resolve, reject) => {
    const poll = () => {
      try {
        const value = probe();
        if (value !== undefined) return resolve(value);
        if (performance.now() - start > waitLimitMs)
          return reject(new Error(`no ${what} after ${waitLimitMs} ms ${state()}`));
        setTimeout(poll, 5);
      } catch (error) {
        reject(error);
      }
    };
    poll();
  });
}

function problemIn(root: HTMLElement): void {
  const alert = root.querySelector('[role=alert]');
  if (alert) throw new Error(`the page says: ${alert.textContent}`);
}

/** Opens the player: milliseconds until the video has its address, and until its time moves. */
async function openPlayer(att: Attachment): Promise<{ loadedMs: number; playingMs: number }> {
  const start = performance.now();
  const root = show(
    <MediaPlayer folder={ready().folder} att={att} onClose={close} onDownload={() => {}} />,
  );
  const video = await until(() => {
    problemIn(root);
    return root.querySelector('video') ?? undefined;
  }, 'video element');
  const loadedMs = performance.now() - start;
  await until(
    () => {
      problemIn(root);
      return video.currentTime > 0 ? true : undefined;
    },
    'playback',
    () =>
      JSON.stringify({
        readyState: video.readyState,
        networkState: video.networkState,
        paused: video.paused,
        error: video.error?.message ?? video.error?.code ?? null,
        duration: video.duration,
        hidden: document.hidden,
      }),
  );
  return { loadedMs, playingMs: performance.now() - start };
}

/** Downloads, decrypts and saves a file as the attachment cards do; the saved path or name. */
async function saveFile(att: Attachment): Promise<string | undefined> {
  const { http: client, folder: where } = ready();
  return downloadBytes(att.name, att.type, await downloadFile(client, where, att.fileId));
}

/** Opens the photo editor: milliseconds until the picture is decoded and the editor is shown. */
async function openEditor(att: Attachment): Promise<number> {
  const start = performance.now();
  saved = undefined;
  let finish: (value: Promise<string | undefined>) => void = () => {};
  const done = new Promise<string | undefined>((resolve) => (finish = resolve));
  const root = show(
    <PhotoEditorDialog
      folder={ready().folder}
      att={att}
      canReplace={false}
      onSave={async (photo) => {
        const bytes = new Uint8Array(await photo.blob.arrayBuffer());
        finish(downloadBytes(photo.name, photo.type, bytes));
        await done;
      }}
      onClose={close}
    />,
  );
  saved = done;
  await until(() => {
    problemIn(root);
    return root.querySelector('.photo-sliders input') ? true : undefined;
  }, 'photo editor');
  return performance.now() - start;
}

/** Sets the brightness, as dragging its slider would, and lets the preview draw. */
async function brighten(percent: number): Promise<void> {
  const slider = layer?.querySelector<HTMLInputElement>('.photo-sliders input');
  if (!slider) throw new Error('the photo editor is not open');
  slider.value = String(percent);
  slider.dispatchEvent(new Event('input', { bubbles: true }));
  await new Promise((resolve) => setTimeout(resolve, 500));
}

/** Presses "Save a copy" and waits for the saved file's path or name. */
async function saveCopy(): Promise<string | undefined> {
  const root = layer;
  const button = [...(root?.querySelectorAll('button') ?? [])].find(
    (candidate) => candidate.textContent === 'Save a copy',
  );
  if (!root || !button || !saved) throw new Error('the photo editor is not open');
  if (button.disabled) throw new Error('"Save a copy" is disabled');
  let answer: { path: string | undefined } | undefined;
  void saved.then((path) => (answer = { path }));
  button.click();
  const { path } = await until(() => {
    problemIn(root);
    return answer;
  }, 'saved photo');
  close();
  return path;
}

/** Adds the components' own style sheet (built beside this script) without an inline style. */
async function style(css: string): Promise<void> {
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(css);
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
}

(globalThis as { attachmentsBench?: unknown }).attachmentsBench = {
  style,
  signIn,
  openPlayer,
  close: async () => close(),
  saveFile,
  openEditor,
  brighten,
  saveCopy,
};
