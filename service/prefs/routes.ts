import type { Auth } from '../auth/auth';
import type { ServiceContext } from '../context';
import type { Route } from '../http/router';
import type { Clock } from '../vaults/clock';
import { sealedField } from '../vaults/fields';

/** Sealed preferences are kept under this length; the clients stay under 16,000 characters. */
const MAX_SEALED_PREFS = 32 * 1024;

/** Each account's preferences, sealed by its client under the master key; the service only keeps them. */
export function prefsRoutes(
  { db }: ServiceContext,
  { auth, clock }: { auth: Auth; clock: Clock },
): Route[] {
  const select = db.prepare<[string], { sealed: string }>(
    'SELECT sealed FROM sealed_prefs WHERE account_id = ?',
  );
  const upsert = db.prepare(
    `INSERT INTO sealed_prefs (account_id, sealed, seq) VALUES (?, ?, ?)
     ON CONFLICT (account_id) DO UPDATE SET sealed = excluded.sealed, seq = excluded.seq`,
  );
  return [
    {
      method: 'GET',
      pattern: '/api/me/prefs',
      handle(request) {
        const stored = select.get(auth.caller(request).accountId);
        return stored ? { sealedPrefs: stored.sealed } : {};
      },
    },
    {
      method: 'PUT',
      pattern: '/api/me/prefs',
      handle(request) {
        const { accountId } = auth.caller(request);
        upsert.run(
          accountId,
          sealedField(request.body, 'sealedPrefs', MAX_SEALED_PREFS),
          clock.tick(),
        );
        return {};
      },
    },
  ];
}
