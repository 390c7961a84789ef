// Events between the native side and the pages, and between the two windows.
// Native code delivers events through the dispatcher that the shell injects
// into every page before its scripts run.
import { invoke } from './ipc';

export interface EventMessage<T> {
  event: string;
  payload: T;
}

interface Dispatcher {
  listen(event: string, handler: (message: EventMessage<unknown>) => void): number;
  unlisten(event: string, id: number): void;
  dispatch(event: string, payload: unknown): void;
}

declare global {
  interface Window {
    __tessalockEvents?: Dispatcher;
  }
}

function dispatcher(): Dispatcher {
  const found = window.__tessalockEvents;
  if (!found) throw new Error('events are only available in the app');
  return found;
}

export type Unlisten = () => void;

export async function listen<T>(
  event: string,
  handler: (message: EventMessage<T>) => void,
): Promise<Unlisten> {
  const events = dispatcher();
  const id = events.listen(event, handler as (message: EventMessage<unknown>) => void);
  await invoke('core:event|listen', { event });
  return () => {
    events.unlisten(event, id);
    void invoke('core:event|unlisten', { event }).catch(() => undefined);
  };
}

export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke('core:event|emit', { event, payload: payload ?? null });
}

export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  await invoke('core:event|emit_to', { target, event, payload: payload ?? null });
}
