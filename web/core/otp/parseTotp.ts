import { decodeBase32 } from './base32';
import { TotpError } from './errors';
import { totpAlgorithms, type ParsedSecret, type TotpAlgorithm } from './secret';

function isAlgorithm(name: string): name is TotpAlgorithm {
  return (totpAlgorithms as readonly string[]).includes(name);
}

function decodeLabel(path: string): string {
  try {
    return decodeURIComponent(path.replace(/^\//, ''));
  } catch {
    throw new TotpError('Not an otpauth URI');
  }
}

/** Reads an otpauth URI, or a bare base32 secret with the usual settings. */
export function parseTotp(text: string): ParsedSecret {
  const trimmed = text.trim();
  if (!/^otpauth:/i.test(trimmed)) {
    return {
      secret: decodeBase32(trimmed),
      algorithm: 'SHA1',
      digits: 6,
      period: 30,
      issuer: '',
      account: '',
    };
  }
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    throw new TotpError('Not an otpauth URI');
  }
  if (url.host.toLowerCase() !== 'totp')
    throw new TotpError('Only time-based (totp) codes are supported');
  const params = url.searchParams;
  const algorithm = (params.get('algorithm') ?? 'SHA1').toUpperCase();
  if (!isAlgorithm(algorithm)) throw new TotpError(`Unknown algorithm ${algorithm}`);
  const digits = Number(params.get('digits') ?? 6);
  if (![6, 7, 8].includes(digits)) throw new TotpError('Digits must be 6, 7 or 8');
  const period = Number(params.get('period') ?? 30);
  if (!Number.isInteger(period) || period < 1 || period > 300) throw new TotpError('Bad period');
  const label = decodeLabel(url.pathname);
  const colon = label.indexOf(':');
  const labelIssuer = colon >= 0 ? label.slice(0, colon) : '';
  const account = colon >= 0 ? label.slice(colon + 1) : label;
  return {
    secret: decodeBase32(params.get('secret') ?? ''),
    algorithm,
    digits,
    period,
    issuer: params.get('issuer') || labelIssuer,
    account: account.trim(),
  };
}
