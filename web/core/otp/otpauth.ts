import type { TotpAlgorithm } from './secret';

export interface OtpauthParts {
  /** base32 */
  secret: string;
  issuer?: string;
  account?: string;
  algorithm?: TotpAlgorithm;
  digits?: number;
  period?: number;
}

/** An otpauth URI that names only the settings that differ from the usual ones. */
export function buildOtpauth({
  secret,
  issuer = '',
  account = '',
  algorithm = 'SHA1',
  digits = 6,
  period = 30,
}: OtpauthParts): string {
  const label = issuer
    ? `${encodeURIComponent(issuer)}:${encodeURIComponent(account)}`
    : encodeURIComponent(account);
  const params = [`secret=${encodeURIComponent(secret)}`];
  if (issuer) params.push(`issuer=${encodeURIComponent(issuer)}`);
  if (algorithm !== 'SHA1') params.push(`algorithm=${algorithm}`);
  if (digits !== 6) params.push(`digits=${digits}`);
  if (period !== 30) params.push(`period=${period}`);
  return `otpauth://totp/${label}?${params.join('&')}`;
}
