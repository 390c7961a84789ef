// The state store (state.json) through its three commands; each call is one
// command, and the native side rewrites the file whole for each change.
import type { KeyValueStore } from '../types';
import type { Invoke } from './invoke';

/** One key or a list, as a list of texts; null stays null. */
export function keyList(keys: string | readonly string[] | null): string[] | null {
  if (keys === null) return null;
  return typeof keys === 'string' ? [keys] : keys.map(String);
}

export function nativeLocalStore(invoke: Invoke): KeyValueStore {
  return {
    // get(null) reads nothing: the state store never lists every key.
    get: async (keys) =>
      (await invoke<Record<string, unknown>>('store_get', { keys: keyList(keys) ?? [] })) ?? {},
    set: async (items) => void (await invoke('store_set', { items })),
    remove: async (keys) => void (await invoke('store_remove', { keys: keyList(keys) ?? [] })),
  };
}
