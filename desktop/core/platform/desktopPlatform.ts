// The desktop's answers to the core's options: the program's commands and the
// shell's services.
import type { FetchLike } from '../../../web/core/api';
import type { RealtimeSocketConstructor } from '../../../web/core/realtime';
import type { CacheStore, CoreOptions, KeyValueStore, Notice } from '../types';
import { createDocuments } from '../documents/createDocuments';
import { desktopDeviceName } from './deviceName';
import { documentCommands } from './documentCommands';
import type { Invoke } from './invoke';
import { memorySessionStore } from './memorySessionStore';
import { nativeLocalStore } from './nativeLocalStore';

export interface DesktopPlatformInput {
  invoke: Invoke;
  fetch: FetchLike;
  /** A fetch with a cookie jar of the core's own (the shell's, by name). */
  signInFetch?: FetchLike;
  WebSocket?: RealtimeSocketConstructor;
  notify?: (notice: Notice) => Promise<void>;
  cacheStore: CacheStore;
  session?: KeyValueStore;
  now?: () => number;
  /** The service origin. */
  origin?: string;
  userAgent?: string;
}

export function desktopPlatform({
  invoke,
  fetch,
  signInFetch,
  WebSocket = globalThis.WebSocket as unknown as RealtimeSocketConstructor | undefined,
  notify = async () => undefined,
  cacheStore,
  session = memorySessionStore(),
  now,
  origin,
  userAgent = globalThis.navigator?.userAgent ?? '',
}: DesktopPlatformInput): CoreOptions {
  const documents = documentCommands(invoke);
  return {
    local: nativeLocalStore(invoke),
    session,
    cacheStore,
    fetch,
    ...(signInFetch ? { signInFetch } : {}),
    ...(WebSocket ? { WebSocket } : {}),
    ...(origin !== undefined ? { origin } : {}),
    clipboard: {
      copy: async (value, ms) =>
        void (await invoke('clip_copy', { value: String(value), clearAfterMs: Math.round(ms) })),
    },
    notify,
    focused: async () => true,
    deviceName: desktopDeviceName(userAgent),
    ...(now ? { now } : {}),
    platform: 'desktop',
    keystore: {
      get: async () => (await invoke<string | null>('keystore_get')) ?? null,
      set: async (value) => void (await invoke('keystore_set', { value: String(value) })),
      remove: async () => void (await invoke('keystore_remove')),
    },
    typeOut: async (value) => void (await invoke('type_into_previous', { value: String(value) })),
    nativeHost: async (on) => void (await invoke('native_setup', { on: on === true })),
    documents: createDocuments(documents),
  };
}
