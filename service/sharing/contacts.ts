import type { ServiceContext } from '../context';
import { HttpError, notFound } from '../http/errors';

/** Most pins one account keeps: one per person it shares with. */
export const MAX_CONTACTS = 5000;
/** Look-ups an account may make within the window. */
export const LOOKUPS_PER_WINDOW = 60;
export const LOOKUP_WINDOW_MS = 10 * 60_000;

interface PersonRow {
  id: string;
  email: string;
  record: string;
  sign_public_key: string | null;
}

/** The account's public key, as its record gives it. */
export function publicKeyOf(record: string): string | null {
  try {
    const value = (JSON.parse(record) as { publicKey?: unknown }).publicKey;
    return typeof value === 'string' ? value : null;
  } catch {
    return null;
  }
}

/** Each account's opaque pins of other people's keys, and the look-up of a person by e-mail. */
export function createContacts({ db, now }: ServiceContext) {
  const statements = {
    list: db.prepare<[string], { contact_id: string; sealed_pin: string }>(
      'SELECT contact_id, sealed_pin FROM contact_pins WHERE account_id = ? ORDER BY contact_id',
    ),
    count: db.prepare<[string], { count: number }>(
      'SELECT COUNT(*) AS count FROM contact_pins WHERE account_id = ?',
    ),
    exists: db.prepare<[string, string], { one: number }>(
      'SELECT 1 AS one FROM contact_pins WHERE account_id = ? AND contact_id = ?',
    ),
    put: db.prepare(
      `INSERT INTO contact_pins (account_id, contact_id, sealed_pin) VALUES (?, ?, ?)
       ON CONFLICT (account_id, contact_id) DO UPDATE SET sealed_pin = excluded.sealed_pin`,
    ),
    accountById: db.prepare<[string], { id: string }>('SELECT id FROM accounts WHERE id = ?'),
    byEmail: db.prepare<[string], PersonRow>(
      'SELECT id, email, record, sign_public_key FROM accounts WHERE email = ?',
    ),
    membership: db.prepare<[string], Record<string, unknown>>(
      'SELECT * FROM tenant_members WHERE account_id = ?',
    ),
  };
  const lookups = new Map<string, number[]>();

  return {
    list: (accountId: string) =>
      statements.list.all(accountId).map((row) => ({
        contactId: row.contact_id,
        sealedPin: row.sealed_pin,
      })),

    /** Pins are kept only for accounts that exist, and only so many. */
    put: db.transaction((accountId: string, contactId: string, sealedPin: string) => {
      if (contactId === accountId || !statements.accountById.get(contactId)) throw notFound();
      if (
        !statements.exists.get(accountId, contactId) &&
        statements.count.get(accountId)!.count >= MAX_CONTACTS
      )
        throw new HttpError(409, 'too_many');
      statements.put.run(accountId, contactId, sealedPin);
    }),

    /** A person by e-mail with their keys and organisation certificate; a few look-ups a window per caller. */
    lookup(accountId: string, email: string) {
      const recent = (lookups.get(accountId) ?? []).filter(
        (time) => time > now() - LOOKUP_WINDOW_MS,
      );
      if (recent.length >= LOOKUPS_PER_WINDOW) throw new HttpError(429, 'rate_limited');
      lookups.set(accountId, [...recent, now()]);
      const found = statements.byEmail.get(email);
      const publicKey = found && publicKeyOf(found.record);
      if (!found || !publicKey) throw new HttpError(404, 'no_account');
      const certificate = statements.membership.get(found.id)?.certificate;
      return {
        id: found.id,
        email: found.email,
        publicKey,
        signPublicKey: found.sign_public_key,
        certificate: typeof certificate === 'string' ? certificate : null,
      };
    },
  };
}

export type Contacts = ReturnType<typeof createContacts>;
