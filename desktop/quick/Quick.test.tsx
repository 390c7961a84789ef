// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CoreReply, ItemDetail, ItemSummary, QuickAsk } from '../messages';
import { Quick, lockedText, nothingToCopy, signInFirst } from './Quick';
import type { QuickBus } from './quickBus';
import { errorCodes, quickErrorText } from './quickErrorText';

interface Asked {
  id: number;
  type: string;
  fields: Record<string, unknown>;
}

/** A bus whose main window answers only when the test says so. */
function fakeBus() {
  const handlers = new Map<string, (message: { payload: unknown }) => void>();
  const asked: Asked[] = [];
  const emitted: { target: string; event: string; payload: unknown }[] = [];
  const hide = vi.fn(async () => undefined);
  const bus: QuickBus = {
    async emitTo(target, event, payload) {
      if (event === 'quick-ask') {
        const { id, msg } = payload as QuickAsk;
        const { type, ...fields } = msg;
        asked.push({ id, type: type as string, fields });
      } else emitted.push({ target, event, payload });
    },
    async listen(event, handler) {
      handlers.set(event, handler as (message: { payload: unknown }) => void);
    },
    hide,
  };
  return {
    bus,
    asked,
    emitted,
    hide,
    async reply(id: number, r: CoreReply) {
      await act(async () => handlers.get('quick-answer')!({ payload: { id, r } }));
    },
    async open(canType: boolean) {
      await act(async () => handlers.get('quick-open')!({ payload: { canType } }));
    },
    /** The latest request of this type. */
    last: (type: string) => [...asked].reverse().find((entry) => entry.type === type)!,
  };
}

type Bus = ReturnType<typeof fakeBus>;

const entry = (id: string, title: string, username = ''): ItemSummary => ({
  id,
  folderId: 'f',
  title,
  username,
  uri: '',
  folder: 'Home',
  type: 'login',
});
const detail = (id: string, fields: ItemDetail['fields']): ItemDetail => ({
  id,
  title: id,
  type: 'login',
  fillOnly: false,
  username: '',
  password: '',
  uris: [],
  totp: false,
  notes: '',
  fields,
  passkeys: [],
  shared: false,
  folderId: 'f',
  canEdit: true,
});
const ok = (value: unknown): CoreReply => ({ ok: true, value });
const unlocked = ok({ state: 'unlocked' });

let root: HTMLElement;
beforeEach(() => {
  root = document.createElement('div');
  document.body.append(root);
});
afterEach(() => {
  render(null, root);
  root.remove();
  vi.useRealTimers();
});

const field = () => root.querySelector<HTMLInputElement>('input')!;
const titles = () => [...root.querySelectorAll('.entry .title')].map((node) => node.textContent);
const problem = () => root.querySelector('[role="alert"]')?.textContent;
const selected = () => root.querySelector('.entry.at .title')?.textContent;
const hint = () => root.querySelector('.hint')!.textContent;

async function show(bus: Bus) {
  await act(async () => render(<Quick bus={bus.bus} />, root));
}

/** Answers the first search with these entries. */
async function listed(bus: Bus, items: ItemSummary[]) {
  await bus.reply(bus.last('status').id, unlocked);
  await bus.reply(bus.last('list').id, ok({ items }));
}

async function typeText(text: string) {
  await act(async () => {
    field().value = text;
    field().dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function press(key: string, modifiers: Partial<KeyboardEventInit> = {}) {
  const event = new KeyboardEvent('keydown', {
    key,
    bubbles: true,
    cancelable: true,
    ...modifiers,
  });
  await act(async () => void field().dispatchEvent(event));
  return event;
}

describe('the quick window', () => {
  it.each([
    ['signed_out', signInFirst],
    ['locked', lockedText],
  ])('asks for the status first and says what to do when %s', async (state, text) => {
    const bus = fakeBus();
    await show(bus);
    expect(bus.asked).toEqual([{ id: 1, type: 'status', fields: {} }]);
    await bus.reply(1, ok({ state }));
    expect(problem()).toBe(text);
    expect(bus.asked).toHaveLength(1);
  });

  it('shows the latest search’s answer when answers arrive out of order', async () => {
    const bus = fakeBus();
    await show(bus);
    await listed(bus, []);
    await typeText('b');
    await bus.reply(bus.last('status').id, unlocked);
    const older = bus.last('list');
    await typeText('ba');
    await bus.reply(bus.last('status').id, unlocked);
    const newer = bus.last('list');
    expect([older.fields, newer.fields]).toEqual([
      { query: 'b', limit: 8 },
      { query: 'ba', limit: 8 },
    ]);
    await bus.reply(newer.id, ok({ items: [entry('2', 'Bank')] }));
    await bus.reply(older.id, ok({ items: [entry('1', 'Bakery'), entry('2', 'Bank')] }));
    expect(titles()).toEqual(['Bank']);
  });

  it('says the core is starting when no answer comes within 5 s, and keeps the entries', async () => {
    vi.useFakeTimers();
    const bus = fakeBus();
    await show(bus);
    await listed(bus, [entry('1', 'Bank')]);
    await typeText('x');
    await act(async () => void (await vi.advanceTimersByTimeAsync(4_999)));
    expect(problem()).toBeUndefined();
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    expect(problem()).toBe('Tessalock is starting. Try again in a moment.');
    expect(titles()).toEqual(['Bank']);
    await bus.reply(bus.last('status').id, unlocked);
    // A late answer is dropped: the given-up search asks for no list.
    expect(bus.asked.filter((asked) => asked.fields.query === 'x')).toEqual([]);
  });

  it('moves the selection within the list, and Escape hides the window', async () => {
    const bus = fakeBus();
    await show(bus);
    await listed(bus, [entry('1', 'A'), entry('2', 'B'), entry('3', 'C')]);
    expect(selected()).toBe('A');
    expect((await press('ArrowUp')).defaultPrevented).toBe(true);
    expect(selected()).toBe('A');
    await press('ArrowDown');
    await press('ArrowDown');
    await press('ArrowDown');
    expect(selected()).toBe('C');
    expect(root.querySelector('.entry.at')!.getAttribute('aria-current')).toBe('true');
    await press('Escape');
    expect(bus.hide).toHaveBeenCalledTimes(1);
  });

  it('opens the selected entry with Alt+Enter and hides the window', async () => {
    const bus = fakeBus();
    await show(bus);
    await listed(bus, [entry('1', 'A'), entry('2', 'B')]);
    await press('ArrowDown');
    await press('Enter', { altKey: true });
    expect(bus.emitted).toEqual([{ target: 'main', event: 'open-item', payload: { id: '2' } }]);
    expect(bus.hide).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['Enter', {}, [{ field: 'password', label: 'Password', secret: true }], 'copy', 'password'],
    [
      'Shift+Enter',
      { shiftKey: true },
      [{ field: 'username', label: 'Username' }],
      'copy',
      'username',
    ],
    [
      'Enter on a username-only item',
      {},
      [{ field: 'username', label: 'Username' }],
      'copy',
      'username',
    ],
    [
      'Shift+Enter on an item with a password only',
      { shiftKey: true },
      [{ field: 'password', label: 'Password', secret: true }],
      undefined,
      undefined,
    ],
    [
      'Shift+Enter on an item with a password and a code',
      { shiftKey: true },
      [
        { field: 'password', label: 'Password', secret: true },
        { field: 'totp', label: 'One-time code' },
      ],
      'copy',
      'totp',
    ],
    ['Enter on an item with nothing', {}, [], undefined, undefined],
  ] as const)('%s', async (_, modifiers, fields, type, copied) => {
    const bus = fakeBus();
    await show(bus);
    await listed(bus, [entry('1', 'A')]);
    await press('Enter', modifiers);
    await bus.reply(bus.last('item').id, ok(detail('1', [...fields])));
    if (type === undefined) {
      expect(problem()).toBe(nothingToCopy);
      expect(bus.last('copy')).toBeUndefined();
      return;
    }
    expect(bus.last(type).fields).toEqual({ id: '1', field: copied });
    await bus.reply(bus.last(type).id, ok({ clearsIn: 30 }));
    expect(bus.hide).toHaveBeenCalledTimes(1);
  });

  it.each([
    [true, 'typeIn', ' Ctrl+Enter types it instead.'],
    [false, 'copy', ''],
  ])('Ctrl+Enter with canType %s asks for %s', async (canType, type, sentence) => {
    const bus = fakeBus();
    await show(bus);
    await bus.reply(1, unlocked);
    await bus.open(canType);
    await listed(bus, [entry('1', 'A')]);
    expect(hint()).toBe(
      'Click an entry for Copy or Open. Enter copies the password, Shift+Enter the username, Alt+Enter opens it.' +
        sentence +
        ' Esc closes.',
    );
    await press('Enter', { ctrlKey: true });
    await bus.reply(
      bus.last('item').id,
      ok(detail('1', [{ field: 'password', label: 'Password', secret: true }])),
    );
    expect(bus.last(type).fields).toEqual({ id: '1', field: 'password' });
    await bus.reply(bus.last(type).id, { ok: false, error: { status: 409, code: 'no_typing' } });
    if (type === 'typeIn') {
      expect(problem()).toBe(
        'Tessalock cannot type into other windows here. Use Enter to copy instead.',
      );
      expect(bus.hide).not.toHaveBeenCalled();
    }
  });

  it('shows the actions of a clicked entry', async () => {
    const bus = fakeBus();
    await show(bus);
    await listed(bus, [entry('1', 'A', 'ann'), entry('2', 'B')]);
    await act(async () => root.querySelectorAll<HTMLButtonElement>('.entry')[1]!.click());
    const group = root.querySelector('[role="group"]')!;
    expect(group.getAttribute('aria-label')).toBe('B: what to do');
    expect([...group.querySelectorAll('button')].map((button) => button.textContent)).toEqual([
      'Copy',
      'Copy username',
      'Open',
    ]);
    expect(selected()).toBe('B');
    expect(root.querySelector('.entry .username')!.textContent).toBe('ann');
  });
});

describe('the error texts', () => {
  it('has 55 codes, a default, and five texts that name this computer', () => {
    expect(errorCodes).toHaveLength(55);
    expect(quickErrorText({ code: 'no_such_code' })).toBe(
      'Something went wrong. Please try again.',
    );
    expect(quickErrorText({ code: 'toString' })).toBe('Something went wrong. Please try again.');
    const texts = errorCodes.map((code) => quickErrorText({ code }));
    expect(texts.filter((text) => /this computer/i.test(text))).toHaveLength(5);
    expect(texts.filter((text) => !text.endsWith('.'))).toEqual([
      'That password is wrong',
      'That vault password is wrong',
    ]);
  });
});
