import { describe, expect, it } from 'vitest';
import { buildOtpauth, type OtpauthParts } from './otpauth';
import { parseTotp } from './parseTotp';

const secret = 'JBSWY3DPEHPK3PXP';

describe('buildOtpauth', () => {
  it.each<[OtpauthParts, string]>([
    [
      { secret, issuer: 'ACME Co', account: 'john@example.com' },
      'otpauth://totp/ACME%20Co:john%40example.com?secret=JBSWY3DPEHPK3PXP&issuer=ACME%20Co',
    ],
    [{ secret, account: 'john' }, 'otpauth://totp/john?secret=JBSWY3DPEHPK3PXP'],
    [{ secret }, 'otpauth://totp/?secret=JBSWY3DPEHPK3PXP'],
    [
      { secret, issuer: 'X', algorithm: 'SHA512', digits: 8, period: 60 },
      'otpauth://totp/X:?secret=JBSWY3DPEHPK3PXP&issuer=X&algorithm=SHA512&digits=8&period=60',
    ],
    [
      { secret, issuer: 'A&B', account: 'a+b' },
      'otpauth://totp/A%26B:a%2Bb?secret=JBSWY3DPEHPK3PXP&issuer=A%26B',
    ],
  ])('writes %j', (parts, uri) => {
    expect(buildOtpauth(parts)).toBe(uri);
  });

  it.each(['A&B', 'A+B', 'Bank = 100%', 'Zürich #1', 'a?b'])(
    'writes the issuer %j so that it reads back',
    (issuer) => {
      expect(parseTotp(buildOtpauth({ secret, issuer, account: 'me' }))).toMatchObject({
        issuer,
        account: 'me',
      });
    },
  );
});
