import type { Db } from '../db/schema';

/** The change clock: `tick` stamps one change, `current` is the cursor that covers every change so far. */
export function createClock(db: Db) {
  const advance = db.prepare<[], { seq: number }>(
    'UPDATE sync_clock SET seq = seq + 1 WHERE id = 1 RETURNING seq',
  );
  const read = db.prepare<[], { seq: number }>('SELECT seq FROM sync_clock WHERE id = 1');
  return {
    tick: (): number => advance.get()!.seq,
    current: (): number => read.get()!.seq,
  };
}

export type Clock = ReturnType<typeof createClock>;
