import type { ServiceContext } from '../context';

export interface PasskeyRow {
  /** The credential id, base64url. */
  id: string;
  account_id: string;
  /** The credential public key (COSE). */
  public_key: Buffer;
  counter: number;
  /** JSON array of the transports the authenticator named. */
  transports: string;
  label: string;
  added_at: number;
  last_used_at: number | null;
}

export interface NewPasskey {
  id: string;
  accountId: string;
  publicKey: Uint8Array;
  counter: number;
  transports: string[];
  label: string;
}

/** The account passkeys: each credential's public key and signature counter. */
export function createPasskeys({ db, now }: ServiceContext) {
  const insert = db.prepare(
    `INSERT INTO passkeys (id, account_id, public_key, counter, transports, label, added_at)
     VALUES (@id, @accountId, @publicKey, @counter, @transports, @label, @addedAt)
     ON CONFLICT (id) DO NOTHING`,
  );
  const ofAccount = db.prepare<[string], PasskeyRow>(
    'SELECT * FROM passkeys WHERE account_id = ? ORDER BY added_at, rowid',
  );
  const owned = db.prepare<[string, string], PasskeyRow>(
    'SELECT * FROM passkeys WHERE id = ? AND account_id = ?',
  );
  const count = db.prepare<[string], { n: number }>(
    'SELECT count(*) AS n FROM passkeys WHERE account_id = ?',
  );
  const remove = db.prepare('DELETE FROM passkeys WHERE id = ? AND account_id = ?');
  const used = db.prepare(
    'UPDATE passkeys SET counter = ?, last_used_at = ? WHERE id = ? AND counter = ?',
  );

  return {
    list(accountId: string): PasskeyRow[] {
      return ofAccount.all(accountId);
    },

    has(accountId: string): boolean {
      return count.get(accountId)!.n > 0;
    },

    /** The passkey only when it belongs to the account. */
    owned(accountId: string, id: string): PasskeyRow | undefined {
      return owned.get(id, accountId);
    },

    /** The stored passkey, or undefined when the credential is registered already. */
    add(passkey: NewPasskey): PasskeyRow | undefined {
      const added =
        insert.run({
          ...passkey,
          publicKey: Buffer.from(passkey.publicKey),
          transports: JSON.stringify(passkey.transports),
          addedAt: now(),
        }).changes === 1;
      return added ? owned.get(passkey.id, passkey.accountId) : undefined;
    },

    remove(accountId: string, id: string): boolean {
      return remove.run(id, accountId).changes === 1;
    },

    /** Records a use with its new counter; false when another use got there first. */
    recordUse(row: PasskeyRow, counter: number): boolean {
      return used.run(counter, now(), row.id, row.counter).changes === 1;
    },
  };
}

export type Passkeys = ReturnType<typeof createPasskeys>;

interface Challenge {
  purpose: 'register' | 'sign_in';
  challenge: string;
  expiresAt: number;
}

export const CHALLENGE_LIFETIME_MS = 5 * 60_000;

/** Open WebAuthn challenges, at most one per cookie session; each is taken once. */
export function createChallenges(now: () => number) {
  const open = new Map<string, Challenge>();
  const sweep = () => {
    for (const [key, entry] of open) if (entry.expiresAt <= now()) open.delete(key);
  };
  return {
    put(sessionKey: string, purpose: Challenge['purpose'], challenge: string): void {
      sweep();
      open.set(sessionKey, { purpose, challenge, expiresAt: now() + CHALLENGE_LIFETIME_MS });
    },

    /** The session's unexpired challenge for this purpose, removed; undefined when there is none. */
    take(sessionKey: string, purpose: Challenge['purpose']): string | undefined {
      const entry = open.get(sessionKey);
      open.delete(sessionKey);
      return entry && entry.purpose === purpose && entry.expiresAt > now()
        ? entry.challenge
        : undefined;
    },
  };
}

export type Challenges = ReturnType<typeof createChallenges>;
