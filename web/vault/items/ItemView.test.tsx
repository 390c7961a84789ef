// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CopyOptions } from '../../core/clipboard';
import { normalisePolicy, type Policy } from '../../core/organisations';
import { blankItem, type Attachment, type ItemValue, type ItemValueV2 } from '../../core/items';
import { AppContext, idleAppContext } from '../../pageKit/AppContext';
import { button, click, mount, pageText, queryButton, unmountAll, until } from '../../ui/testing';
import '../navigation/dragTesting';
import {
  FILL_ONLY_NOTICE,
  isWebText,
  ItemView,
  NEWER_NOTICE,
  type ItemViewProps,
} from './ItemView';
import { OneTimeCode, spacedCode } from './OneTimeCode';

afterEach(unmountAll);

const login = (change: Partial<ItemValueV2> = {}): ItemValueV2 => ({
  ...blankItem('login'),
  title: 'Shop',
  fields: { username: 'ann', password: 's3cret', notes: '' },
  history: [{ password: 'older', changedAt: '2026-03-07T10:00:00Z' }],
  ...change,
});

/** A page clipboard and a timer the test runs by hand. */
function fakeClipboard() {
  let text = '';
  const timers: (() => void)[] = [];
  const options: CopyOptions = {
    clipboard: {
      writeText: async (value) => void (text = value),
      readText: async () => text,
    },
    setTimer: (run) => timers.push(run),
    clearTimer: () => {},
  };
  return { options, read: () => text, fire: () => timers.shift()?.() };
}

const view = (props: Partial<ItemViewProps> & { value: ItemValue; id?: string }) => {
  const { value, id = 'i1', ...rest } = props;
  return <ItemView item={{ id, value }} {...rest} />;
};

describe('ItemView', () => {
  it('shows fields masked until shown, with the history and no url', async () => {
    const root = await mount(
      view({ value: login({ fields: { username: 'ann', password: 's3cret', url: 'x' } }) }),
    );
    expect(pageText(root)).toContain('ann');
    expect(pageText(root)).not.toContain('s3cret');
    expect(root.querySelector('[aria-label="Password hidden"]')).not.toBeNull();
    expect(pageText(root)).not.toContain('url');
    await click(button(root, 'Show password'));
    expect(pageText(root)).toContain('s3cret');
    expect(pageText(root)).toContain('Password history (1)');
    expect(pageText(root)).toContain('replaced 07 Mar 2026');
  });

  it('offers neither the password nor its history when fill-only', async () => {
    const root = await mount(view({ value: login(), fillOnly: true }));
    expect(pageText(root)).toContain(FILL_ONLY_NOTICE);
    expect(queryButton(root, 'Show password')).toBeUndefined();
    expect(pageText(root)).not.toContain('Password history');
  });

  it('marks a newer value and offers no Edit for it', async () => {
    const newer = { ...login(), v: 3, newer: true } as unknown as ItemValue;
    const root = await mount(view({ value: newer, onEdit: () => {}, onDelete: () => {} }));
    expect(pageText(root)).toContain(NEWER_NOTICE);
    expect(queryButton(root, 'Edit')).toBeUndefined();
  });

  it('forgets reveals and the delete question when another item is shown', async () => {
    const root = document.createElement('div');
    document.body.append(root);
    await act(() => render(view({ value: login(), onDelete: () => {} }), root));
    await click(button(root, 'Show password'));
    await click(button(root, 'Delete'));
    expect(pageText(root)).toContain('Delete this item for good?');
    await act(() => render(view({ id: 'i2', value: login(), onDelete: () => {} }), root));
    expect(pageText(root)).not.toContain('s3cret');
    expect(pageText(root)).not.toContain('Delete this item for good?');
  });

  it.each([
    ['https://shop.example/login', true],
    ['http://shop.example', true],
    ['mailto:ann@example.com', false],
    ['ftp://files.example', false],
    ['shop.example', false],
    ['http://', false],
  ])('links %s: %s', async (uri, linked) => {
    expect(isWebText(uri)).toBe(linked);
    const root = await mount(view({ value: login({ uris: [{ uri, match: 'host' }] }) }));
    const link = root.querySelector('a');
    expect(link !== null).toBe(linked);
    if (link) expect(link.rel).toBe('noopener noreferrer');
    expect(pageText(root)).toContain(`${uri} (Same host)`);
  });

  it('copies through the timed clear and reports the field', async () => {
    const clip = fakeClipboard();
    const onCopy = vi.fn();
    const root = await mount(
      view({ value: login(), onCopy, copyOptions: clip.options, clearSeconds: 20 }),
    );
    const copies = root.querySelectorAll<HTMLButtonElement>('dd button');
    await click([...copies].filter((b) => b.textContent === 'Copy')[1]!);
    await until(() => pageText(root).includes('Copied. The clipboard is cleared in 20 seconds.'));
    expect(clip.read()).toBe('s3cret');
    expect(onCopy).toHaveBeenCalledWith('password');
    await act(() => clip.fire());
    await until(() => !pageText(root).includes('Copied.'));
    expect(clip.read()).toBe('');
  });

  it('copies right after signing in with the delay of the policy still loading', async () => {
    const clip = fakeClipboard();
    let loaded!: (policy: Policy) => void;
    const settling = new Promise<Policy>((resolve) => (loaded = resolve));
    const app = { ...idleAppContext(), settledPolicy: () => settling };
    const root = await mount(
      <AppContext.Provider value={app}>
        {view({ value: login(), copyOptions: clip.options })}
      </AppContext.Provider>,
    );
    await click(button(root, 'Copy'));
    expect(pageText(root)).not.toContain('Copied.');
    loaded(normalisePolicy({ version: 1, clipClearSeconds: 10 }));
    await until(() => pageText(root).includes('Copied. The clipboard is cleared in 10 seconds.'));
    expect(clip.read()).toBe('ann');
  });

  it('says so when the clipboard cannot be cleared', async () => {
    const options: CopyOptions = {
      clipboard: { writeText: async () => {} },
      setTimer: (run) => void run(),
      clearTimer: () => {},
    };
    const root = await mount(view({ value: login(), copyOptions: options }));
    await click(button(root, 'Copy'));
    await until(() => pageText(root).includes('does not let Tessalock clear the clipboard'));
  });
});

describe('ItemView attachments', () => {
  const photo: Attachment = { fileId: 'p1', name: 'beach.png', type: 'image/png', size: 2048 };
  const clip: Attachment = { fileId: 'v1', name: 'clip.webm', type: 'video/webm', size: 1536 };
  const letter: Attachment = { fileId: 'd1', name: 'letter.pdf', type: '', size: 10 };
  const withFiles = login({ attachments: [photo, clip, letter] });
  const handlers = () => ({
    onView: vi.fn(),
    onDownload: vi.fn(),
    onRemoveAttachment: vi.fn(),
    onAttach: vi.fn(),
  });
  const named = (root: ParentNode, label: string) =>
    root.querySelector<HTMLButtonElement>(`[aria-label="${label}"]`);
  const chooser = (root: ParentNode) => root.querySelector<HTMLInputElement>('input[type=file]');

  it('shows a card per file whose every control names the file', async () => {
    const calls = handlers();
    const root = await mount(view({ value: withFiles, ...calls }));
    const cards = [...root.querySelectorAll('.item-attachments .attachment-card')];
    expect(cards.map((card) => card.querySelector('.attachment-name')!.textContent)).toEqual([
      'beach.png',
      'clip.webm',
      'letter.pdf',
    ]);
    expect(pageText(root)).toContain('2 KB');
    expect(pageText(root)).toContain('1.5 KB');
    for (const card of cards) {
      for (const control of card.querySelectorAll('button')) {
        const name = control.getAttribute('aria-label') ?? control.textContent ?? '';
        expect(name).toContain(card.querySelector('.attachment-name')!.textContent!);
      }
    }
    await click(named(root, 'View beach.png')!);
    await click(named(root, 'Play clip.webm')!);
    expect(calls.onView.mock.calls).toEqual([[photo], [clip]]);
    await click(named(root, 'Download clip.webm')!);
    expect(calls.onDownload).toHaveBeenCalledExactlyOnceWith(clip);
    await click(named(root, 'Remove letter.pdf')!);
    expect(pageText(root)).toContain('Remove for good?');
    expect(calls.onRemoveAttachment).not.toHaveBeenCalled();
    await click(button(root, 'Yes, remove letter.pdf'));
    expect(calls.onRemoveAttachment).toHaveBeenCalledExactlyOnceWith(letter);
  });

  it.each([
    ['writable', false, true],
    ['read-only', true, false],
  ])('%s: drop zone, recorder and removal', async (_, readOnly, offered) => {
    const root = await mount(
      view({ value: withFiles, readOnly, ...handlers(), recorder: <p>the recorder</p> }),
    );
    expect(chooser(root) !== null).toBe(offered);
    expect(pageText(root).includes('Attach files Choose one or more, or drop them here.')).toBe(
      offered,
    );
    expect(pageText(root).includes('the recorder')).toBe(offered);
    expect(named(root, 'Remove beach.png') !== null).toBe(offered);
    expect(named(root, 'Download beach.png')).not.toBeNull();
  });

  it('says "None." without files, and downloads where there is no viewer', async () => {
    const none = await mount(view({ value: login(), ...handlers() }));
    expect(pageText(none)).toContain('AttachmentsNone.');
    const onDownload = vi.fn();
    const root = await mount(view({ value: withFiles, onDownload }));
    expect(named(root, 'View beach.png')).toBeNull();
    await click(root.querySelector<HTMLButtonElement>('.attachment-thumb')!);
    expect(onDownload).toHaveBeenCalledExactlyOnceWith(photo);
  });

  const files = (...names: string[]) => names.map((name) => new File(['x'], name));
  const choose = async (input: HTMLInputElement, chosen: File[]) => {
    Object.defineProperty(input, 'files', { value: chosen, configurable: true });
    await act(() => void input.dispatchEvent(new Event('change', { bubbles: true })));
  };
  const drop = async (root: ParentNode, types: string[], dropped: File[]) => {
    const accepted: boolean[] = [];
    const zone = root.querySelector('.drop-zone')!;
    for (const type of ['dragover', 'drop']) {
      const event = new Event(type, { bubbles: true, cancelable: true });
      Object.defineProperty(event, 'dataTransfer', { value: { types, files: dropped } });
      await act(() => void zone.dispatchEvent(event));
      accepted.push(event.defaultPrevented);
    }
    return accepted;
  };

  it('attaches a choice of files, resets the chooser, and ignores choices while busy', async () => {
    const calls = handlers();
    const root = await mount(view({ value: login(), ...calls }));
    const chosen = files('a.txt', 'b.png');
    await choose(chooser(root)!, chosen);
    expect(calls.onAttach).toHaveBeenCalledExactlyOnceWith(chosen);
    expect(chooser(root)!.value).toBe('');
    const busy = handlers();
    const later = await mount(view({ value: login(), ...busy, busy: true }));
    await choose(chooser(later)!, files('c.txt'));
    expect(busy.onAttach).not.toHaveBeenCalled();
  });

  it('takes only drops that carry files', async () => {
    const calls = handlers();
    const root = await mount(view({ value: login(), ...calls }));
    expect(await drop(root, ['text/plain'], files('note.txt'))).toEqual([false, false]);
    expect(calls.onAttach).not.toHaveBeenCalled();
    const dropped = files('scan.pdf');
    expect(await drop(root, ['Files'], dropped)).toEqual([true, true]);
    expect(calls.onAttach).toHaveBeenCalledExactlyOnceWith(dropped);
  });
});

describe('OneTimeCode', () => {
  it.each([
    ['123456', '123 456'],
    ['12345678', '123 45678'],
  ])('spaces %s as %s', (code, spaced) => expect(spacedCode(code)).toBe(spaced));

  it.each([
    ['JBSWY3DPEHPK3PXP', /^\d{3} \d{3}$/],
    ['otpauth://totp/Shop?secret=JBSWY3DPEHPK3PXP&digits=8', /^\d{3} \d{5}$/],
  ])('shows the code of %s', async (secret, shape) => {
    const root = await mount(<OneTimeCode secret={secret} onCopy={() => {}} />);
    expect(root.querySelector('.code')!.textContent).toMatch(shape);
    expect(pageText(root)).toMatch(/\d+s/);
  });

  it('says when the secret does not compute', async () => {
    const root = await mount(<OneTimeCode secret="not a key!" onCopy={() => {}} />);
    expect(pageText(root)).toBe('The stored secret is not valid.');
  });
});
