// The one object through which the App reaches the native side: the service
// origin, fetch through the shell's HTTP client, saving downloads, and the
// clipboard for secrets.
import type { TessalockHost } from '../core/api';
import type { InvokeArgs, InvokeOptions } from '../shell/ipc';

declare global {
  interface Window {
    __tessalockServiceOrigin?: string;
  }
}

type ShellFetch = (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;

type Invoke = <T>(key: string, args?: InvokeArgs, options?: InvokeOptions) => Promise<T>;

export function createHost(
  origin: string,
  fetch: ShellFetch,
  invoke: Invoke,
  fetchWhole?: ShellFetch,
): TessalockHost {
  return {
    origin,
    fetch: (input, init) => fetch(input, init),
    ...(fetchWhole ? { fetchWhole: (input, init) => fetchWhole(input, init) } : {}),
    // The type is not needed: the file's name says what it is.
    async save(name, _type, bytes) {
      try {
        return await invoke<string>('save_download', bytes, {
          headers: { 'x-name': encodeURIComponent(name) },
        });
      } catch {
        return undefined;
      }
    },
    clipboard: {
      // The program writes it with the concealed marker and clears it itself.
      async copy(text, clearAfterMs) {
        await invoke('clip_copy', { value: text, clearAfterMs: Math.round(clearAfterMs) });
      },
    },
  };
}
