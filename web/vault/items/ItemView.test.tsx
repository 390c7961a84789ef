// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CopyOptions } from '../../core/clipboard';
import { blankItem, type ItemValue, type ItemValueV2 } from '../../core/items';
import { button, click, mount, pageText, queryButton, unmountAll, until } from '../../ui/testing';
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
