// The session's store: memory of the main window's page, lost on reload.
import type { KeyValueStore } from '../types';
import { keyList } from './nativeLocalStore';

const copy = <T>(value: T): T => (value === undefined ? value : structuredClone(value));

export function memorySessionStore(): KeyValueStore {
  const entries = new Map<string, unknown>();
  return {
    async get(keys) {
      const wanted = keyList(keys) ?? [...entries.keys()];
      const found: Record<string, unknown> = {};
      for (const key of wanted) if (entries.has(key)) found[key] = copy(entries.get(key));
      return found;
    },
    async set(items) {
      for (const [key, value] of Object.entries(items)) entries.set(key, copy(value));
    },
    async remove(keys) {
      for (const key of keyList(keys) ?? []) entries.delete(key);
    },
  };
}
