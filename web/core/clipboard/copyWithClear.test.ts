import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { copyWithClear, type PageClipboard } from './copyWithClear';

function page(readable = true): PageClipboard & { text: string } {
  const board = {
    text: '',
    writeText: vi.fn(async (text: string) => {
      board.text = text;
    }),
    ...(readable ? { readText: vi.fn(async () => board.text) } : {}),
  };
  return board;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('copyWithClear on the page clipboard', () => {
  it('clears after the delay when it still holds the text', async () => {
    const clipboard = page();
    const { seconds, done } = await copyWithClear('s3cret', 10, { clipboard });
    expect([seconds, clipboard.text]).toEqual([10, 's3cret']);
    await vi.advanceTimersByTimeAsync(9_999);
    expect(clipboard.text).toBe('s3cret');
    await vi.advanceTimersByTimeAsync(1);
    await expect(done).resolves.toBe('cleared');
    expect(clipboard.text).toBe('');
  });

  it('reports "changed" when something else was copied, and leaves it', async () => {
    const clipboard = page();
    const { done } = await copyWithClear('s3cret', 10, { clipboard });
    clipboard.text = 'mine';
    await vi.advanceTimersByTimeAsync(10_000);
    await expect(done).resolves.toBe('changed');
    expect(clipboard.text).toBe('mine');
  });

  it('a later copy ends the earlier one at once', async () => {
    const clipboard = page();
    const first = await copyWithClear('one', 10, { clipboard });
    const second = await copyWithClear('two', 10, { clipboard });
    await expect(first.done).resolves.toBe('changed');
    await vi.advanceTimersByTimeAsync(10_000);
    await expect(second.done).resolves.toBe('cleared');
  });

  it.each([
    ['cannot be read', page(false)],
    [
      'refuses the read',
      { ...page(), readText: () => Promise.reject(new DOMException('no', 'NotAllowedError')) },
    ],
  ])('reports "kept" when the clipboard %s', async (_name, clipboard) => {
    const { done } = await copyWithClear('s3cret', 5, { clipboard });
    await vi.advanceTimersByTimeAsync(5_000);
    await expect(done).resolves.toBe('kept');
  });

  it('fails with "no_clipboard" without any clipboard, and passes a refused write on', async () => {
    vi.stubGlobal('navigator', {});
    await expect(copyWithClear('x', 5)).rejects.toMatchObject({ code: 'no_clipboard' });
    vi.unstubAllGlobals();
    const refusing = { writeText: () => Promise.reject(new Error('NotAllowedError')) };
    await expect(copyWithClear('x', 5, { clipboard: refusing })).rejects.toThrow('NotAllowed');
  });
});

describe('copyWithClear through the desktop program', () => {
  it.each([
    [10, 10],
    [600, 120],
    [0, 1],
  ])('asks for %i s and tells the %i s that apply', async (asked, applied) => {
    const host = { copy: vi.fn(async () => {}) };
    const { seconds, done } = await copyWithClear('s3cret', asked, { host });
    expect(seconds).toBe(applied);
    expect(host.copy).toHaveBeenCalledWith('s3cret', applied * 1000);
    await vi.advanceTimersByTimeAsync(applied * 1000);
    await expect(done).resolves.toBe('cleared');
  });

  it('a later copy makes the earlier "changed"; a refused copy fails', async () => {
    const host = { copy: vi.fn(async () => {}) };
    const first = await copyWithClear('one', 10, { host });
    await copyWithClear('two', 10, { host });
    await expect(first.done).resolves.toBe('changed');
    host.copy.mockRejectedValueOnce(new Error('clipboard: no display'));
    await expect(copyWithClear('three', 10, { host })).rejects.toThrow('no display');
  });
});
