/** Reads an entry's field as trimmed text; empty when the field is absent. */
export type FieldReader = (name: string) => string;

export interface OtpParts {
  period?: string;
  digits?: string;
  algorithm?: string;
}

const allDigits = (text: string | undefined): text is string =>
  text !== undefined && /^\d+$/.test(text);

/** An otpauth URI from a bare secret and its settings, labelled with the entry's title. */
export function otpauthFromParts(
  secret: string,
  { period, digits, algorithm }: OtpParts,
  label: string,
): string {
  const query = new URLSearchParams({ secret: secret.replace(/\s+/g, '') });
  if (allDigits(period)) query.set('period', period);
  if (allDigits(digits)) query.set('digits', digits);
  if (algorithm) query.set('algorithm', algorithm.toUpperCase());
  return `otpauth://totp/${encodeURIComponent(label || 'KeePass')}?${query.toString()}`;
}

/** "HMAC-SHA-256" → "SHA256". */
function algorithmName(text: string): string {
  return text.replace(/^HMAC-/i, '').replace('-', '');
}

/** An entry's one-time-code setting, from whichever of the usual field layouts it uses. */
export function kdbxTotp(field: FieldReader, title: string): string {
  const otp = field('otp');
  if (otp) return otp;
  const seed = field('TOTP Seed');
  if (seed) {
    if (/^otpauth:/i.test(seed)) return seed;
    const [period, digits] = field('TOTP Settings').split(';');
    return otpauthFromParts(seed, { period, digits }, title);
  }
  const base32 = field('TimeOtp-Secret-Base32');
  if (base32) {
    return otpauthFromParts(
      base32,
      {
        period: field('TimeOtp-Period'),
        digits: field('TimeOtp-Length'),
        algorithm: algorithmName(field('TimeOtp-Algorithm')),
      },
      title,
    );
  }
  return '';
}
