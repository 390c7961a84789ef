// The core's three ways in from outside the main window's page.
import { events, windows, type CoreReply, type NativeAskPayload, type QuickAsk } from '../messages';
import type { Invoke } from './platform/invoke';
import { quickFilter } from './quickFilter';
import type { Watch } from './watch';

interface ListenedCore {
  handle(message: unknown): Promise<CoreReply>;
  lock(): Promise<unknown>;
  unlockForExtension(request: unknown): Promise<unknown>;
}

export interface ListenerDeps {
  core: ListenedCore;
  watch: Watch;
  notifyChange: () => void;
  listen: <T>(event: string, handler: (message: { payload: T }) => void) => Promise<unknown>;
  emitTo: (target: string, event: string, payload?: unknown) => Promise<void>;
  invoke: Invoke;
}

export async function registerListeners({
  core,
  watch,
  notifyChange,
  listen,
  emitTo,
  invoke,
}: ListenerDeps): Promise<void> {
  await listen<null>(events.trayLock, () => {
    void (async () => {
      await core.lock().catch(() => undefined);
      await watch.settle().catch(() => undefined);
      notifyChange();
    })();
  });

  await listen<NativeAskPayload>(events.nativeAsk, ({ payload }) => {
    void (async () => {
      let answer: unknown;
      try {
        answer = await core.unlockForExtension(payload?.msg);
      } catch {
        answer = { ok: false, error: 'locked' };
      }
      await invoke('native_answer', { id: payload?.id, answer }).catch(() => undefined);
    })();
  });

  await listen<QuickAsk>(events.quickAsk, ({ payload }) => {
    void (async () => {
      const r = await core.handle(quickFilter(payload?.msg));
      await emitTo(windows.quick, events.quickAnswer, { id: payload?.id, r }).catch(
        () => undefined,
      );
    })();
  });
}
