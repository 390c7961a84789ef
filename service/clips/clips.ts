import type { ServiceContext } from '../context';

/** A value sent to another device waits at most this long, and is deleted once delivered. */
export const CLIP_LIFETIME_MS = 120_000;

export interface ClipMessage {
  id: string;
  fromDeviceId: string;
  toDeviceId: string;
  sealed: string;
  signature: string;
}

interface ClipRow {
  id: string;
  from_device_id: string;
  to_device_id: string;
  sealed: string;
  signature: string;
}

/** Sealed clips between an account's devices; the service cannot open them. */
export function createClips({ db, now }: ServiceContext) {
  const insert = db.prepare(
    `INSERT INTO clips (id, from_device_id, to_device_id, sealed, signature, created_at)
     VALUES (@id, @fromDeviceId, @toDeviceId, @sealed, @signature, @createdAt) ON CONFLICT (id) DO NOTHING`,
  );
  const removeOld = db.prepare('DELETE FROM clips WHERE created_at <= ?');
  const waiting = db.prepare<[string], ClipRow>(
    'SELECT * FROM clips WHERE to_device_id = ? ORDER BY created_at, rowid',
  );
  const remove = db.prepare('DELETE FROM clips WHERE to_device_id = ?');

  return {
    /** False when a clip with this id exists already. */
    add(clip: ClipMessage): boolean {
      removeOld.run(now() - CLIP_LIFETIME_MS);
      return insert.run({ ...clip, createdAt: now() }).changes === 1;
    },

    /** The clips waiting for the device, oldest first; they are handed out once. */
    take(deviceId: string): ClipMessage[] {
      return db.transaction(() => {
        removeOld.run(now() - CLIP_LIFETIME_MS);
        const rows = waiting.all(deviceId);
        remove.run(deviceId);
        return rows.map((row) => ({
          id: row.id,
          fromDeviceId: row.from_device_id,
          toDeviceId: row.to_device_id,
          sealed: row.sealed,
          signature: row.signature,
        }));
      })();
    },
  };
}

export type Clips = ReturnType<typeof createClips>;
