import type { ServiceContext } from '../context';
import { base32Encode } from '../totp/base32';
import { matchTotp, otpauthUri } from '../totp/totp';
import type { Accounts, AccountRow } from './accounts';

const ISSUER = 'Tessalock';

/** The account's authenticator secret, kept sealed under the service key, and the checking of its codes. */
export function createAuthenticator({ now, secrets }: ServiceContext, accounts: Accounts) {
  const ad = (accountId: string): string => `totp:${accountId}`;
  const secret = (account: AccountRow): Buffer => secrets.open(account.totp_secret, ad(account.id));

  return {
    seal: (accountId: string, plain: Buffer): Buffer => secrets.seal(plain, ad(accountId)),

    /** What an authenticator app needs to be set up. */
    setup(account: AccountRow) {
      const text = base32Encode(secret(account));
      return { totpSecret: text, otpauthUri: otpauthUri(ISSUER, account.email, text) };
    },

    /** True for a current code not used before (which uses it); a miss counts as a failed attempt. */
    check(account: AccountRow, code: string): boolean {
      const step = matchTotp(secret(account), code, now(), account.totp_last_step);
      if (step !== undefined && accounts.useTotpStep(account.id, step)) return true;
      accounts.recordFailure(account.id);
      return false;
    },
  };
}

export type Authenticator = ReturnType<typeof createAuthenticator>;
