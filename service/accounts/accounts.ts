import type { ServiceContext } from '../context';
import { HttpError } from '../http/errors';

/** Failed passwords and codes tolerated per account within the window before sign-in pauses. */
const MAX_FAILURES = 10;
const FAILURE_WINDOW_MS = 15 * 60_000;
/** Phone requests turned down within the pause before the account's phone requests pause. */
const MAX_PHONE_DENIALS = 3;
const PHONE_PAUSE_MS = 10 * 60_000;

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
  /** When a requested deletion takes effect; null while none is requested. */
  deletion_due_at: number | null;
  phone_denials: number;
  phone_denied_at: number;
  /** 1 while an operator has suspended the account. */
  suspended: number;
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
  const setPassword = db.prepare(
    'UPDATE accounts SET auth_hash = @authHash, record = @record WHERE id = @id AND auth_hash = @previousHash',
  );
  const requestDeletion = db.prepare(
    'UPDATE accounts SET deletion_due_at = ? WHERE id = ? AND deletion_due_at IS NULL',
  );
  const cancelDeletion = db.prepare(
    'UPDATE accounts SET deletion_due_at = NULL WHERE id = ? AND deletion_due_at IS NOT NULL',
  );
  const deny = db.prepare(
    `UPDATE accounts SET
       phone_denials = CASE WHEN @now - phone_denied_at >= @pause THEN 1 ELSE phone_denials + 1 END,
       phone_denied_at = @now
     WHERE id = @id`,
  );
  const clearDenials = db.prepare('UPDATE accounts SET phone_denials = 0 WHERE id = ?');
  const useStep = db.prepare(
    'UPDATE accounts SET totp_last_step = @step, totp_confirmed = 1 WHERE id = @id AND totp_last_step < @step',
  );

  const phoneDenialsPaused = (account: AccountRow): boolean =>
    account.phone_denials >= MAX_PHONE_DENIALS && now() - account.phone_denied_at < PHONE_PAUSE_MS;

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

    /** Refuses new phone requests with 429 "paused" for a while after several were turned down. */
    checkPhoneNotPaused(account: AccountRow): void {
      if (phoneDenialsPaused(account)) throw new HttpError(429, 'paused');
    },

    phonePaused(account: AccountRow): boolean {
      return phoneDenialsPaused(account);
    },

    recordPhoneDenial(id: string): void {
      deny.run({ id, now: now(), pause: PHONE_PAUSE_MS });
    },

    clearPhoneDenials(id: string): void {
      clearDenials.run(id);
    },

    /**
     * Replaces the password's proof and the record that wraps the master key;
     * false when the proof changed meanwhile (two changes at once).
     */
    setPassword(account: AccountRow, authHash: string, record: string): boolean {
      return (
        setPassword.run({ id: account.id, authHash, record, previousHash: account.auth_hash })
          .changes === 1
      );
    },

    /** False when a deletion is already pending. */
    requestDeletion(id: string, dueAt: number): boolean {
      return requestDeletion.run(dueAt, id).changes === 1;
    },

    /** False when no deletion was pending. */
    cancelDeletion(id: string): boolean {
      return cancelDeletion.run(id).changes === 1;
    },

    recordFailure(id: string): void {
      fail.run({ id, now: now(), window: FAILURE_WINDOW_MS });
    },

    /** Forgets the failed sign-in attempts after a second factor succeeded. */
    clearFailures(id: string): void {
      clearFailures.run(id);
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
