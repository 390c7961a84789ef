import { encodeBase32 } from './base32';
import type { TotpImport } from './candidates';
import { TotpError } from './errors';
import { parseMigrationLink } from './migrationLink';
import { buildOtpauth } from './otpauth';
import { parseTotp } from './parseTotp';

/**
 * Reads pasted or scanned text, one account or export link a line. The first bad line fails the
 * whole import, so nothing is added from a paste that is partly wrong.
 */
export function parseTotpImport(text: string): TotpImport {
  const lines = text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter(Boolean);
  if (lines.length === 0) throw new TotpError('Nothing to add');
  const result: TotpImport = { accounts: [], skipped: 0, batch: null };
  for (const line of lines) {
    if (/^otpauth-migration:/i.test(line)) {
      const link = parseMigrationLink(line);
      result.accounts.push(...link.accounts);
      result.skipped += link.skipped;
      result.batch = link.batch;
    } else {
      const { secret, issuer, account } = parseTotp(line);
      const uri = /^otpauth:/i.test(line) ? line : buildOtpauth({ secret: encodeBase32(secret) });
      result.accounts.push({ issuer, account, uri });
    }
  }
  return result;
}
