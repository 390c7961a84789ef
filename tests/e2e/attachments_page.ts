// Bundled into the app's own page by test_media.py: the real player and recorder, the
// real file encryption and the real save, over the service's file routes kept in memory.
import { h, render } from 'preact';
import { AppContext, idleAppContext } from '../../web/pageKit/AppContext';
import { downloadBytes } from '../../web/pageKit/downloadBytes';
import type { CookieClient } from '../../web/core/api';
import { randomKey } from '../../web/core/crypto';
import { downloadFile, uploadFile, type OpsFolder } from '../../web/core/operations';
import { MediaPlayer } from '../../web/vault/attachments/MediaPlayer';
import { Recorder } from '../../web/vault/attachments/Recorder';

const records = new Map<string, Record<string, unknown>>();
const chunks = new Map<string, Uint8Array>();

const http = {
  post: async (path: string, body?: Record<string, unknown>) => {
    if (path.endsWith('/files')) records.set(body!.id as string, { ...body });
    return {};
  },
  putBytes: async (path: string, bytes: Uint8Array) => {
    chunks.set(path, bytes);
    return {};
  },
  get: async (path: string) => {
    if (path.includes('/chunks/')) {
      const chunk = chunks.get(path);
      if (!chunk) throw new Error(`no chunk ${path}`);
      return chunk;
    }
    return records.get(path.split('/').at(-1)!);
  },
  del: async () => ({}),
} as unknown as CookieClient;

let folder: OpsFolder | undefined;

async function theFolder(): Promise<OpsFolder> {
  folder ??= {
    id: 'f1',
    vaultId: 'v1',
    name: 'Files',
    kind: 'list',
    key: await randomKey(),
    keyVersion: 1,
    readOnly: false,
    parentId: null,
  };
  return folder;
}

/** A made-up file whose bytes the test can compute as well. */
export function pattern(size: number): Uint8Array {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 7 + (i >>> 11)) & 0xff;
  return bytes;
}

export function fromBase64(text: string): Uint8Array {
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

/** Encrypts and stores a file; answers its id. */
export async function store(bytes: Uint8Array): Promise<string> {
  const { fileId } = await uploadFile(http, await theFolder(), bytes);
  return fileId;
}

/** Spoils a stored file: its record claims a byte more, or its last chunk has a bit flipped. */
export function spoil(fileId: string, how: 'size' | 'chunk'): void {
  const record = records.get(fileId)!;
  if (how === 'size') {
    records.set(fileId, { ...record, size: (record.size as number) + 1 });
    return;
  }
  const path = `/api/files/${fileId}/chunks/${(record.chunkCount as number) - 1}`;
  const chunk = chunks.get(path)!.slice();
  chunk[40]! ^= 1;
  chunks.set(path, chunk);
}

/** What the item view's Download does: decrypt, then hand the bytes to the save. */
export async function save(fileId: string, name: string, type: string): Promise<string> {
  try {
    const bytes = await downloadFile(http, await theFolder(), fileId);
    return (await downloadBytes(name, type, bytes)) ?? 'not saved';
  } catch (error) {
    return `failed: ${(error as Error).message}`;
  }
}

function alone(): HTMLElement {
  const host = document.createElement('div');
  document.body.replaceChildren(host);
  return host;
}

/** Shows the recorder alone on the page; answers its stage. */
export function openRecorder(): HTMLElement {
  const host = alone();
  render(h(Recorder, { onSave: () => {} }), host);
  return host;
}

/** Opens the media player on a stored file, alone on the page; answers its stage. */
export async function openPlayer(
  fileId: string,
  name: string,
  type: string,
  size: number,
): Promise<HTMLElement> {
  const host = alone();
  const att = { fileId, name, type, size };
  render(
    h(
      AppContext.Provider,
      { value: { ...idleAppContext(http), http } },
      h(MediaPlayer, {
        folder: await theFolder(),
        att,
        onClose: () => render(null, host),
        onDownload: () => {},
      }),
    ),
    host,
  );
  return host;
}
