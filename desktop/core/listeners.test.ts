import { describe, expect, it, vi } from 'vitest';
import type { CoreReply } from '../messages';
import { registerListeners } from './listeners';

/** A core that answers from a table, and a bus that keeps the handlers. */
async function wired(
  unlock: (request: unknown) => Promise<unknown> = async () => ({ ok: false, error: 'off' }),
) {
  const handlers = new Map<string, (message: { payload: unknown }) => void>();
  const emitted: { target: string; event: string; payload: unknown }[] = [];
  const invoked: { key: string; args: unknown }[] = [];
  const handled: unknown[] = [];
  const core = {
    handle: vi.fn(async (message: unknown): Promise<CoreReply> => {
      handled.push(message);
      const type = (message as { type: string }).type;
      return type === 'status'
        ? { ok: true, value: { state: 'signed_out' } }
        : { ok: false, error: { status: 400, code: 'bad_request' } };
    }),
    lock: vi.fn(async () => ({})),
    unlockForExtension: vi.fn(unlock),
  };
  const watch = { settle: vi.fn(async () => undefined), tick: vi.fn(async () => undefined) };
  const notifyChange = vi.fn();
  await registerListeners({
    core,
    watch,
    notifyChange,
    listen: async (event, handler) =>
      handlers.set(event, handler as (message: { payload: unknown }) => void),
    emitTo: async (target, event, payload) => void emitted.push({ target, event, payload }),
    invoke: async <T>(key: string, args?: unknown) => {
      invoked.push({ key, args });
      return null as T;
    },
  });
  const send = async (event: string, payload: unknown) => {
    handlers.get(event)!({ payload });
    await vi.waitFor(() =>
      expect(emitted.length + invoked.length + notifyChange.mock.calls.length).toBeGreaterThan(0),
    );
  };
  return { core, watch, notifyChange, emitted, invoked, handled, send, handlers };
}

describe('the quick window’s requests', () => {
  it.each([
    ['status', { type: 'status' }, { ok: true, value: { state: 'signed_out' } }],
    ['a lock', { type: 'lock' }, { ok: false, error: { status: 400, code: 'bad_request' } }],
    [
      'a sign-in',
      { type: 'signIn', email: 'a@b.c' },
      { ok: false, error: { status: 400, code: 'bad_request' } },
    ],
    ['no message', undefined, { ok: false, error: { status: 400, code: 'bad_request' } }],
  ])('answers %s to the quick window only, under its number', async (_, msg, r) => {
    const bus = await wired();
    await bus.send('quick-ask', { id: 7, msg });
    expect(bus.emitted).toEqual([
      { target: 'quick', event: 'quick-answer', payload: { id: 7, r } },
    ]);
    expect(bus.core.lock).not.toHaveBeenCalled();
    if (msg?.type !== 'status') expect(bus.handled).toEqual([{ type: 'not_for_quick' }]);
  });

  it('passes a quick type on with all its fields', async () => {
    const bus = await wired();
    await bus.send('quick-ask', { id: 1, msg: { type: 'copy', id: 'x', field: 'password' } });
    expect(bus.handled).toEqual([{ type: 'copy', id: 'x', field: 'password' }]);
  });
});

describe('the extension’s requests', () => {
  it('answers through native_answer', async () => {
    const bus = await wired();
    await bus.send('native-ask', { id: 3, msg: { type: 'unlock' } });
    expect(bus.core.unlockForExtension).toHaveBeenCalledWith({ type: 'unlock' });
    expect(bus.invoked).toEqual([
      { key: 'native_answer', args: { id: 3, answer: { ok: false, error: 'off' } } },
    ]);
  });

  it('answers "locked" when the answer fails', async () => {
    const bus = await wired(async () => {
      throw new Error('no store');
    });
    await bus.send('native-ask', { id: 4, msg: {} });
    expect(bus.invoked).toEqual([
      { key: 'native_answer', args: { id: 4, answer: { ok: false, error: 'locked' } } },
    ]);
  });
});

describe('the tray’s lock', () => {
  it('locks, settles the watcher and tells the listeners once', async () => {
    const bus = await wired();
    await bus.send('tray-lock', null);
    expect(bus.core.lock).toHaveBeenCalledTimes(1);
    expect(bus.watch.settle).toHaveBeenCalledTimes(1);
    expect(bus.notifyChange).toHaveBeenCalledTimes(1);
  });
});
