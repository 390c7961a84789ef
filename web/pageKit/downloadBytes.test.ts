// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { TessalockHost } from '../core/api';
import { downloadBytes } from './downloadBytes';

const bytes = new Uint8Array([1, 2, 3]);

afterEach(() => {
  delete globalThis.__tessalockHost;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function withHost(save: TessalockHost['save']) {
  globalThis.__tessalockHost = { origin: 'https://vault.example', fetch: vi.fn(), save };
}

describe('downloadBytes', () => {
  it.each([
    ['the saved path', '/home/ann/Downloads/kit (1).pdf'],
    ['nothing when the save failed', undefined],
  ])('through the bridge answers %s', async (_name, answer) => {
    const save = vi.fn(async () => answer);
    withHost(save);
    await expect(downloadBytes('kit.pdf', 'application/pdf', bytes)).resolves.toBe(answer);
    expect(save).toHaveBeenCalledWith('kit.pdf', 'application/pdf', bytes);
  });

  it('without a bridge clicks a download link and releases its address a second later', async () => {
    vi.useFakeTimers();
    const create = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:kit');
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    const clicked: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      clicked.push(this);
    });

    await expect(downloadBytes('kit.pdf', 'application/pdf', bytes)).resolves.toBe('kit.pdf');

    const blob = create.mock.calls[0]![0] as Blob;
    expect(blob.type).toBe('application/pdf');
    expect(new Uint8Array(await blob.arrayBuffer())).toEqual(bytes);
    expect(clicked).toHaveLength(1);
    expect(clicked[0]!.download).toBe('kit.pdf');
    expect(clicked[0]!.href).toBe('blob:kit');
    expect(clicked[0]!.isConnected).toBe(false);
    vi.advanceTimersByTime(999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith('blob:kit');
  });
});
