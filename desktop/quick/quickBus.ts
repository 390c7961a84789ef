// The quick window's ways out: events to the main window, and hiding itself.
import { emitTo, listen } from '../../web/shell/events';
import { invoke } from '../../web/shell/ipc';

export interface QuickBus {
  emitTo(target: string, event: string, payload: unknown): Promise<void>;
  listen<T>(event: string, handler: (message: { payload: T }) => void): Promise<unknown>;
  /** Hides this window. */
  hide(): Promise<void>;
}

export const shellBus: QuickBus = {
  emitTo,
  listen,
  hide: async () => void (await invoke('core:window|hide')),
};
