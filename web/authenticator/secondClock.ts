import { useEffect, useRef, useState } from 'preact/hooks';

/** The time, with a tick every second for whoever shows something that moves with it. */
export interface SecondClock {
  now(): number;
  /** Hears every tick; returns the call that stops hearing them. */
  subscribe(listener: () => void): () => void;
  /** Tells every listener that a second went by. */
  tick(): void;
}

export function secondClock(now: () => number = () => Date.now()): SecondClock {
  const listeners = new Set<() => void>();
  return {
    now,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    tick() {
      for (const listener of listeners) listener();
    },
  };
}

/**
 * What `read` makes of the clock's time, read again at every tick; the
 * component draws again only when that changes.
 */
export function useClockValue<T>(clock: SecondClock, read: (now: number) => T): T {
  const [value, setValue] = useState(() => read(clock.now()));
  const reader = useRef(read);
  reader.current = read;
  useEffect(() => {
    const update = () => setValue(reader.current(clock.now()));
    update();
    return clock.subscribe(update);
  }, [clock]);
  return value;
}
