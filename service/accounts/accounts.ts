import type { ServiceContext } from '../context';
import { HttpError } from '../http/errors';

/** Failed passwords and codes tolerated per account within the window before sign-in pauses. */
const MAX_FAILURES = 10;
const FAILURE_WINDOW_MS = 15 * 60_000;

export interface AccountRow {
  id: string;
  email: string;
  auth_hash: string;
  record: string;
  role: string;
  sign_public_key: string | null;
  totp_secret: Buffer;
  totp_confirmed: number;
  totp_last_step: number;
  failed_logins: number;
  failed_since: number;
  phone_signin_mode: PhoneSigninMode;
  phone_number_match: number;
}

/** "code": the phone may stand in for the code; "free": it may also stand in for the password. */
export type PhoneSigninMode = 'off' | 'code' | 'free';

export interface NewAccount {
  id: string;
  email: string;
  authHash: string;
  record: string;
  role: string;
  totpSecret: Buffer;
}

export function createAccounts({ db, now }: ServiceContext) {
  const insert = db.prepare(
    `INSERT INTO accounts (id, email, auth_hash, record, role, totp_secret, created_at)
     VALUES (@id, @email, @authHash, @record, @role, @totpSecret, @createdAt)
     ON CONFLICT (email) DO NOTHING`,
  );
  const byEmail = db.prepare<[string], AccountRow>('SELECT * FROM accounts WHERE email = ?');
  const byId = db.prepare<[string], AccountRow>('SELECT * FROM accounts WHERE id = ?');
  const fail = db.prepare(
    `UPDATE accounts SET
       failed_logins = CASE WHEN @now - failed_since >= @window THEN 1 ELSE failed_logins + 1 END,
       failed_since = CASE WHEN @now - failed_since >= @window THEN @now ELSE failed_since END
     WHERE id = @id`,
  );
  const clearFailures = db.prepare(
    'UPDATE accounts SET failed_logins = 0, failed_since = 0 WHERE id = ?',
  );
  const setSignKey = db.prepare(
    'UPDATE accounts SET sign_public_key = ? WHERE id = ? AND sign_public_key IS NULL',
  );
  const setPhoneSignin = db.prepare(
    'UPDATE accounts SET phone_signin_mode = ?, phone_number_match = ? WHERE id = ?',
  );
  const useStep = db.prepare(
    'UPDATE accounts SET totp_last_step = @step, totp_confirmed = 1 WHERE id = @id AND totp_last_step < @step',
  );

  return {
    /** False when the e-mail is already taken. */
    add(account: NewAccount): boolean {
      return insert.run({ ...account, createdAt: now() }).changes === 1;
    },

    byEmail(email: string): AccountRow | undefined {
      return byEmail.get(email);
    },

    byId(id: string): AccountRow | undefined {
      return byId.get(id);
    },

    /** Refuses with 429 "rate_limited" while the account has had too many failures lately. */
    checkNotPaused(account: AccountRow): void {
      if (
        account.failed_logins >= MAX_FAILURES &&
        now() - account.failed_since < FAILURE_WINDOW_MS
      ) {
        throw new HttpError(429, 'rate_limited');
      }
    },

    recordFailure(id: string): void {
      fail.run({ id, now: now(), window: FAILURE_WINDOW_MS });
    },

    /** Publishes the account signing key once; false when the account already has one. */
    setSignKey(id: string, signPublicKey: string): boolean {
      return setSignKey.run(signPublicKey, id).changes === 1;
    },

    setPhoneSignin(id: string, mode: PhoneSigninMode, numberMatch: boolean): void {
      setPhoneSignin.run(mode, numberMatch ? 1 : 0, id);
    },

    /**
     * Records a second-factor step as used (which also confirms the set-up) and
     * clears the failures; false when that step or a later one was used already.
     */
    useTotpStep(id: string, step: number): boolean {
      const used = useStep.run({ id, step }).changes === 1;
      if (used) clearFailures.run(id);
      return used;
    },
  };
}

export type Accounts = ReturnType<typeof createAccounts>;
