import { beforeEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.fn();
vi.mock('./ipc', () => ({ invoke: (...args: unknown[]) => invoke(...args) }));
const { fetch, fetchWhole, fetchWithJar } = await import('./http');

function shell(status: number, chunks: Uint8Array[] = []) {
  const calls: [string, unknown][] = [];
  invoke.mockImplementation(async (key: string, args: unknown) => {
    calls.push([key, args]);
    if (key === 'plugin:http|fetch') return 4;
    if (key === 'plugin:http|fetch_send') {
      return {
        status,
        statusText: 'OK',
        url: 'https://x.test/final',
        headers: [['a', '1']],
        rid: 4,
      };
    }
    if (key === 'plugin:http|fetch_read_body') return chunks.shift() ?? new Uint8Array();
    return null;
  });
  return calls;
}

function meta(calls: [string, unknown][], options: unknown) {
  const header = (options as { headers: Record<string, string> }).headers['x-tessalock-request']!;
  return JSON.parse(decodeURIComponent(header));
}

describe('fetch through the shell', () => {
  beforeEach(() => invoke.mockReset());

  it('sends method, address, headers (init first) and body, and streams the answer', async () => {
    shell(200, [new TextEncoder().encode('hel'), new TextEncoder().encode('lo')]);
    const request = new Request('https://x.test/a', { headers: { 'x-own': 'r', 'x-both': 'r' } });
    const response = await fetch(request, {
      method: 'PUT',
      headers: { 'x-both': 'init' },
      body: 'payload',
    });
    expect(response.status).toBe(200);
    expect(response.url).toBe('https://x.test/final');
    expect(response.headers.get('a')).toBe('1');
    expect(await response.text()).toBe('hello');
    const [, body, options] = invoke.mock.calls[0]!;
    expect(new TextDecoder().decode(body as Uint8Array)).toBe('payload');
    const sent = meta([], options);
    expect(sent.method).toBe('PUT');
    expect(sent.url).toBe('https://x.test/a');
    expect(Object.fromEntries(sent.headers)).toMatchObject({ 'x-both': 'init', 'x-own': 'r' });
  });

  it.each([
    ['omit', { credentials: 'omit' }, 'omit'],
    ['include', { credentials: 'include' }, undefined],
    ['the default', {}, undefined],
  ] as const)('asks the shell to leave out cookies only for %s', async (_case, init, sent) => {
    shell(200);
    await fetch('https://x.test/range/ABCDE', init);
    const [, , options] = invoke.mock.calls[0]!;
    expect(meta([], options).credentials).toBe(sent);
  });

  it('names its own jar to the shell', async () => {
    shell(200);
    await fetchWithJar('core')('https://x.test/', { credentials: 'include' });
    await fetch('https://x.test/');
    const [first, second] = invoke.mock.calls
      .filter(([key]) => key === 'plugin:http|fetch')
      .map(([, , options]) => meta([], options));
    expect(first).toMatchObject({ jar: 'core' });
    expect(second!.jar).toBeUndefined();
  });

  it.each([204, 205, 304])('gives status %i no body', async (status) => {
    const calls = shell(status);
    const response = await fetch('https://x.test/');
    expect(response.body).toBeNull();
    expect(calls.map(([key]) => key)).not.toContain('plugin:http|fetch_read_body');
  });

  it('cancels the request when its signal aborts', async () => {
    const calls = shell(200, [new Uint8Array([1])]);
    const controller = new AbortController();
    const response = await fetch('https://x.test/', { signal: controller.signal });
    controller.abort();
    await expect(response.text()).rejects.toThrow();
    expect(calls.map(([key]) => key)).toContain('plugin:http|fetch_cancel');
  });

  it('fails with AbortError when aborted before sending', async () => {
    shell(200);
    const controller = new AbortController();
    controller.abort();
    await expect(fetch('https://x.test/', { signal: controller.signal })).rejects.toMatchObject({
      name: 'AbortError',
    });
    expect(invoke).not.toHaveBeenCalled();
  });

  it('fails with a TypeError when the shell refuses', async () => {
    invoke.mockImplementation(async (key: string) => {
      if (key === 'plugin:http|fetch') throw 'url not allowed on the configured scope: http://x';
      return null;
    });
    await expect(fetch('http://example.org/')).rejects.toThrow(TypeError);
  });
});

/** A whole answer as the shell frames it: one line of JSON, then the body. */
function whole(meta: object, body: string): Uint8Array {
  return new TextEncoder().encode(`${JSON.stringify(meta)}\n${body}`);
}

describe('fetchWhole', () => {
  beforeEach(() => invoke.mockReset());

  it('makes one call to the shell and answers with its status, headers and body', async () => {
    const sent = {
      status: 404,
      statusText: 'Not Found',
      url: 'https://x.test/range/ABCDE',
      headers: [['content-type', 'text/plain']],
    };
    invoke.mockResolvedValue(whole(sent, 'no such\nrange\n'));
    const response = await fetchWhole('https://x.test/range/ABCDE', {
      headers: { 'Add-Padding': 'true' },
      credentials: 'omit',
    });
    expect(invoke).toHaveBeenCalledTimes(1);
    const [key, , options] = invoke.mock.calls[0]!;
    expect(key).toBe('plugin:http|fetch_whole');
    expect(meta([], options)).toMatchObject({
      method: 'GET',
      url: 'https://x.test/range/ABCDE',
      headers: [['add-padding', 'true']],
      credentials: 'omit',
    });
    expect(response.status).toBe(404);
    expect(response.url).toBe('https://x.test/range/ABCDE');
    expect(response.headers.get('content-type')).toBe('text/plain');
    expect(await response.text()).toBe('no such\nrange\n');
  });
});
