// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { InboxEntry } from '../pageKit/deviceRuntime';
import { button, click, mount, pageText, queryButton, unmountAll, until } from '../ui/testing';
import { KEPT_SENTENCE, NO_CLIPBOARD_SENTENCE } from '../core/clipboard';
import { ClipInbox, clipFieldName } from './ClipInbox';

afterEach(unmountAll);

const phone = { id: 'dev-2', name: 'Pixel', platform: 'android' };
const entry = (extra: Partial<InboxEntry> = {}): InboxEntry =>
  ({
    key: 'k1',
    title: 'Bank',
    itemId: 'bank',
    field: 'password',
    value: 's3cret',
    ts: 1,
    from: phone,
    ...extra,
  }) as InboxEntry;

async function inbox(
  entries: InboxEntry[],
  copy: { copy(text: string, ms: number): Promise<void> },
) {
  const dismissed: string[] = [];
  const copied: InboxEntry[] = [];
  const page = await mount(
    <ClipInbox
      inbox={entries}
      onDismiss={(key) => dismissed.push(key)}
      onCopied={(copiedEntry) => copied.push(copiedEntry)}
      clearSeconds={10}
      copyOptions={{ host: copy }}
    />,
  );
  return { page, dismissed, copied };
}

describe('ClipInbox', () => {
  it.each([
    ['username', 'username'],
    ['password', 'password'],
    ['totp', 'one-time code'],
    ['custom:PIN', 'field'],
    ['notes', 'value'],
    ['constructor', 'value'],
  ])('names the field %s "%s"', (field, name) => {
    expect(clipFieldName(field)).toBe(name);
  });

  it('shows nothing while empty', async () => {
    const { page } = await inbox([], { copy: vi.fn() });
    expect(page.querySelector('aside')).toBeNull();
  });

  it('says who sent what, with and without a title, and the refused line', async () => {
    const { page } = await inbox(
      [
        entry(),
        entry({ key: 'k2', title: '', field: 'totp' }),
        {
          key: 'k3',
          title: '',
          error: 'UNKNOWN_SENDER',
          from: { id: 'x', name: '', platform: '' },
        },
        { key: 'k4', title: '', error: 'BAD_SIGNATURE', from: phone },
      ],
      { copy: vi.fn() },
    );
    expect(page.querySelector('aside')?.getAttribute('aria-label')).toBe('Sent to this browser');
    const lines = [...page.querySelectorAll('.clip-line > p')].map((p) => p.textContent);
    expect(lines).toEqual([
      'Pixel sent the password for Bank.',
      'Pixel sent the one-time code.',
      'A message from an unknown device was refused: it could not be verified as yours.',
      'A message from Pixel was refused: it could not be verified as yours.',
    ]);
    expect(page.querySelectorAll('button')).toHaveLength(6);
  });

  it('copies with the clear time, logs the copy, and dismisses once cleared', async () => {
    vi.useFakeTimers();
    try {
      const copy = vi.fn(async () => {});
      const { page, dismissed, copied } = await inbox([entry()], { copy });
      await click(button(page, 'Copy'));
      await vi.advanceTimersByTimeAsync(0);
      expect(copy).toHaveBeenCalledWith('s3cret', 10_000);
      expect(pageText(page)).toContain('Copied. The clipboard is cleared in 10 seconds.');
      expect(copied.map((e) => e.key)).toEqual(['k1']);
      await vi.advanceTimersByTimeAsync(10_000);
      expect(dismissed).toEqual(['k1']);
    } finally {
      vi.useRealTimers();
    }
  });

  it('says when the clipboard refuses, and when it cannot be cleared', async () => {
    const { page, copied } = await inbox([entry()], {
      copy: () => Promise.reject(new Error('refused')),
    });
    await click(button(page, 'Copy'));
    await until(() => pageText(page).includes(NO_CLIPBOARD_SENTENCE));
    expect(copied).toEqual([]);
    await unmountAll();

    vi.useFakeTimers();
    try {
      const board = { writeText: vi.fn(async () => {}) };
      const dismissed: string[] = [];
      const kept = await mount(
        <ClipInbox
          inbox={[entry()]}
          onDismiss={(key) => dismissed.push(key)}
          onCopied={() => {}}
          clearSeconds={10}
          copyOptions={{ clipboard: board }}
        />,
      );
      await click(button(kept, 'Copy'));
      await vi.advanceTimersByTimeAsync(10_000);
      expect(pageText(kept)).toContain(KEPT_SENTENCE);
      expect(dismissed).toEqual([]);
      expect(queryButton(kept, 'Dismiss')).toBeDefined();
    } finally {
      vi.useRealTimers();
    }
  });
});
