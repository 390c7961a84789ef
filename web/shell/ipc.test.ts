import { afterEach, describe, expect, it, vi } from 'vitest';
import { invoke } from './ipc';

function answer(status: number, type: string, body: BodyInit): Response {
  return new Response(body, { status, headers: { 'Content-Type': type } });
}

describe('invoke', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('posts JSON arguments and reads a JSON answer', async () => {
    const fetch = vi.fn().mockResolvedValue(answer(200, 'application/json', '{"a":1}'));
    vi.stubGlobal('fetch', fetch);
    await expect(invoke('store_get', { keys: ['a'] })).resolves.toEqual({ a: 1 });
    const [url, init] = fetch.mock.calls[0]!;
    expect(url).toBe('ipc://localhost/store_get');
    expect(init.method).toBe('POST');
    expect(init.headers['Content-Type']).toBe('application/json');
    expect(init.body).toBe('{"keys":["a"]}');
  });

  it('sends bytes as the raw body with extra headers and reads bytes back', async () => {
    const fetch = vi
      .fn()
      .mockResolvedValue(answer(200, 'application/octet-stream', new Uint8Array([9, 8])));
    vi.stubGlobal('fetch', fetch);
    const bytes = new Uint8Array([1, 2]);
    const result = await invoke('plugin:http|fetch', bytes, { headers: { 'x-name': 'n' } });
    expect(result).toEqual(new Uint8Array([9, 8]));
    const [url, init] = fetch.mock.calls[0]!;
    expect(url).toBe('ipc://localhost/plugin%3Ahttp%7Cfetch');
    expect(init.body).toBe(bytes);
    expect(init.headers).toMatchObject({
      'Content-Type': 'application/octet-stream',
      'x-name': 'n',
    });
  });

  it('rejects with the error string of a refused or failed call', async () => {
    vi.stubGlobal('fetch', vi.fn().mockResolvedValue(answer(403, 'text/plain', 'not allowed: x')));
    await expect(invoke('store_get')).rejects.toBe('not allowed: x');
    vi.stubGlobal('fetch', vi.fn().mockResolvedValue(answer(400, 'text/plain', 'no_home')));
    await expect(invoke('save_download', new Uint8Array())).rejects.toBe('no_home');
  });
});
