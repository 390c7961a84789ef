import { randomBytes, timingSafeEqual } from 'node:crypto';
import type { ServiceContext } from '../context';
import { newSecretToken, tokenHash } from '../secrets/hashing';

const ACCESS_LIFETIME_MS = 15 * 60_000;
const REFRESH_LIFETIME_MS = 30 * 24 * 60 * 60_000;
const NONCE_LIFETIME_MS = 2 * 60_000;

/** What a device receives when tokens are issued or renewed. */
export interface TokenSet {
  accessToken: string;
  refreshToken: string;
  /** When the access token runs out, in milliseconds since the epoch. */
  accessExpiresAt: number;
}

export type BearerCaller = { accountId: string; deviceId: string; revoked: boolean };

/** Bearer tokens of devices; the database keeps only their hashes. */
export function createTokens({ db, now }: ServiceContext) {
  const insert = db.prepare(
    `INSERT INTO token_sets (device_id, access_hash, access_expires_at, refresh_hash, refresh_expires_at)
     VALUES (?, ?, ?, ?, ?)`,
  );
  const removeExpired = db.prepare('DELETE FROM token_sets WHERE refresh_expires_at <= ?');
  const byAccess = db.prepare<
    [Buffer, number],
    { account_id: string; device_id: string; revoked_at: number | null }
  >(
    `SELECT devices.account_id, token_sets.device_id, devices.revoked_at FROM token_sets
     JOIN devices ON devices.id = token_sets.device_id
     WHERE token_sets.access_hash = ? AND token_sets.access_expires_at > ?`,
  );
  const rotate = db.prepare(
    `UPDATE token_sets SET access_hash = ?, access_expires_at = ?, refresh_hash = ?, refresh_expires_at = ?
     WHERE refresh_hash = ? AND device_id = ? AND refresh_expires_at > ?`,
  );
  const putNonce = db.prepare(
    `INSERT INTO token_nonces (device_id, nonce, expires_at) VALUES (?, ?, ?)
     ON CONFLICT (device_id) DO UPDATE SET nonce = excluded.nonce, expires_at = excluded.expires_at`,
  );
  const getNonce = db.prepare<[string], { nonce: Buffer; expires_at: number }>(
    'SELECT nonce, expires_at FROM token_nonces WHERE device_id = ?',
  );
  const removeNonce = db.prepare('DELETE FROM token_nonces WHERE device_id = ?');
  const byRefresh = db.prepare<[Buffer, string, number], { id: number }>(
    'SELECT id FROM token_sets WHERE refresh_hash = ? AND device_id = ? AND refresh_expires_at > ?',
  );

  const fresh = () => {
    const set = {
      accessToken: newSecretToken(),
      refreshToken: newSecretToken(),
      accessExpiresAt: now() + ACCESS_LIFETIME_MS,
    };
    const hashes = [
      tokenHash(set.accessToken),
      set.accessExpiresAt,
      tokenHash(set.refreshToken),
      now() + REFRESH_LIFETIME_MS,
    ] as const;
    return { set, hashes };
  };

  return {
    issue(deviceId: string): TokenSet {
      removeExpired.run(now());
      const { set, hashes } = fresh();
      insert.run(deviceId, ...hashes);
      return set;
    },

    /** Who an unexpired access token speaks for. */
    bearer(accessToken: string): BearerCaller | undefined {
      const row = byAccess.get(tokenHash(accessToken), now());
      return (
        row && {
          accountId: row.account_id,
          deviceId: row.device_id,
          revoked: row.revoked_at !== null,
        }
      );
    },

    /** A new nonce for the device, replacing any earlier one. */
    newNonce(deviceId: string): Buffer {
      const nonce = randomBytes(32);
      putNonce.run(deviceId, nonce, now() + NONCE_LIFETIME_MS);
      return nonce;
    },

    /** Whether this is the device's unexpired nonce; either way it is used up. */
    takeNonce(deviceId: string, nonce: Buffer): boolean {
      return db.transaction(() => {
        const row = getNonce.get(deviceId);
        removeNonce.run(deviceId);
        return (
          !!row &&
          row.expires_at > now() &&
          row.nonce.length === nonce.length &&
          timingSafeEqual(row.nonce, nonce)
        );
      })();
    },

    /** Whether this unexpired refresh token belongs to the device (a locked device proving who it is). */
    holdsRefresh(deviceId: string, refreshToken: string): boolean {
      return byRefresh.get(tokenHash(refreshToken), deviceId, now()) !== undefined;
    },

    /** Replaces the token set that holds this refresh token; undefined when none of the device's does. */
    renew(deviceId: string, refreshToken: string): TokenSet | undefined {
      const { set, hashes } = fresh();
      const changed = rotate.run(...hashes, tokenHash(refreshToken), deviceId, now()).changes;
      return changed === 1 ? set : undefined;
    },
  };
}

export type Tokens = ReturnType<typeof createTokens>;
