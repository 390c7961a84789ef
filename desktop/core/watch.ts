// Watches the core for a lock or a unit closing, and tells the listeners once per change.
import type { CoreReply } from '../messages';

export interface CoreSnapshot {
  state: string;
  closed: string[];
}

interface Watched {
  handle(message: { type: string }): Promise<CoreReply>;
}

async function coreSnapshot(core: Watched): Promise<CoreSnapshot | undefined> {
  const status = await core.handle({ type: 'status' });
  if (!status.ok) return undefined;
  const state = (status.value as { state: string }).state;
  if (state !== 'unlocked') return { state, closed: [] };
  const units = await core.handle({ type: 'units' });
  if (!units.ok) return undefined;
  const closed = (units.value as { id: string; closed: boolean }[])
    .filter((unit) => unit.closed)
    .map((unit) => unit.id)
    .sort();
  return { state: 'unlocked', closed };
}

export function createWatch(core: Watched, notify: () => void) {
  let last: CoreSnapshot | undefined;
  return {
    /** Takes the current state as known, without telling anyone. */
    async settle(): Promise<void> {
      last = (await coreSnapshot(core)) ?? last;
    },
    async tick(): Promise<void> {
      const next = await coreSnapshot(core);
      if (!next) return;
      const earlier = last;
      last = next;
      if (!earlier) return;
      const lockedNow = earlier.state === 'unlocked' && next.state !== 'unlocked';
      const closedNow = next.closed.some((id) => !earlier.closed.includes(id));
      if (lockedNow || closedNow) notify();
    },
  };
}

export type Watch = ReturnType<typeof createWatch>;

/** The change listeners of the module. */
export function changeListeners() {
  const listeners = new Set<() => void>();
  return {
    onChange(listener: () => void): () => void {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    notifyChange(): void {
      for (const listener of [...listeners]) {
        try {
          listener();
        } catch (error) {
          console.error(error);
        }
      }
    },
  };
}
