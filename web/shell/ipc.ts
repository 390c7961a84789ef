// Command calls to the native side. A call is a POST to the command channel;
// the shell checks which window calls and whether it may. A refused or failed
// call rejects with the error string.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

const CHANNEL = 'ipc://localhost/';

export interface InvokeOptions {
  headers?: Record<string, string>;
}

export type InvokeArgs = Record<string, unknown> | Uint8Array;

export async function invoke<T = unknown>(
  key: string,
  args: InvokeArgs = {},
  options: InvokeOptions = {},
): Promise<T> {
  const raw = args instanceof Uint8Array;
  const headers: Record<string, string> = {
    'Content-Type': raw ? 'application/octet-stream' : 'application/json',
    ...options.headers,
  };
  let response: Response;
  try {
    response = await fetch(CHANNEL + encodeURIComponent(key), {
      method: 'POST',
      headers,
      body: raw ? (args as Uint8Array<ArrayBuffer>) : JSON.stringify(args),
    });
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
  if (!response.ok) throw await response.text();
  if ((response.headers.get('Content-Type') ?? '').startsWith('application/json')) {
    return (await response.json()) as T;
  }
  return new Uint8Array(await response.arrayBuffer()) as T;
}
