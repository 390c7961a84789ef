import { describe, expect, it, vi } from 'vitest';
import { createHost } from './bridge';

describe('host bridge', () => {
  it('saves through save_download with the name percent-encoded as a URI component', async () => {
    const invoke = vi.fn().mockResolvedValue('/home/me/Downloads/x');
    const host = createHost('https://vault.example', vi.fn(), invoke);
    const bytes = new Uint8Array([1, 2, 3]);
    await expect(
      host.save("my report/2024 ñ (draft)!*'~.pdf", 'application/pdf', bytes),
    ).resolves.toBe('/home/me/Downloads/x');
    expect(invoke).toHaveBeenCalledWith('save_download', bytes, {
      headers: { 'x-name': "my%20report%2F2024%20%C3%B1%20(draft)!*'~.pdf" },
    });
  });

  it('copies through clip_copy and lets a refusal fail the copy', async () => {
    const invoke = vi.fn().mockResolvedValue(null);
    const host = createHost('https://o', vi.fn(), invoke);
    await host.clipboard!.copy('s3cret', 10_000);
    expect(invoke).toHaveBeenCalledWith('clip_copy', { value: 's3cret', clearAfterMs: 10_000 });
    invoke.mockRejectedValue(new Error('clipboard: no display'));
    await expect(host.clipboard!.copy('x', 1000)).rejects.toThrow('no display');
  });

  it('swallows a failed save', async () => {
    const host = createHost('https://o', vi.fn(), vi.fn().mockRejectedValue('no_home'));
    await expect(host.save('a.txt', 'text/plain', new Uint8Array())).resolves.toBeUndefined();
  });

  it('hands fetch its arguments unchanged and carries the origin', async () => {
    const response = new Response('ok');
    const fetch = vi.fn().mockResolvedValue(response);
    const host = createHost('https://vault.example', fetch, vi.fn());
    const init = { method: 'POST', body: 'x' };
    await expect(host.fetch('https://vault.example/api/me', init)).resolves.toBe(response);
    expect(fetch).toHaveBeenCalledWith('https://vault.example/api/me', init);
    expect(host.origin).toBe('https://vault.example');
  });
});
