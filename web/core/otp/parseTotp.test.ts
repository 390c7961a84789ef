import { describe, expect, it } from 'vitest';
import { decodeBase32 } from './base32';
import { parseTotp } from './parseTotp';

const secret = decodeBase32('JBSWY3DPEHPK3PXP');

describe('parseTotp', () => {
  it('reads a bare secret with the usual settings', () => {
    expect(parseTotp('  jbsw y3dp ehpk 3pxp ')).toEqual({
      secret,
      algorithm: 'SHA1',
      digits: 6,
      period: 30,
      issuer: '',
      account: '',
    });
  });

  it('reads every setting of an otpauth URI', () => {
    expect(
      parseTotp(
        'OTPAUTH://TOTP/ACME:john?secret=JBSWY3DPEHPK3PXP&algorithm=sha256&digits=8&period=60',
      ),
    ).toEqual({
      secret,
      algorithm: 'SHA256',
      digits: 8,
      period: 60,
      issuer: 'ACME',
      account: 'john',
    });
  });

  it.each([
    [
      'otpauth://totp/ACME%20Co:%20john%40example.com?secret=JBSWY3DPEHPK3PXP',
      'ACME Co',
      'john@example.com',
    ],
    ['otpauth://totp/ACME%20Co:john?secret=JBSWY3DPEHPK3PXP&issuer=Other', 'Other', 'john'],
    ['otpauth://totp/A+B:john?secret=JBSWY3DPEHPK3PXP', 'A+B', 'john'],
    ['otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&issuer=A+%26+B', 'A & B', 'x'],
    ['otpauth://totp/john?secret=JBSWY3DPEHPK3PXP', '', 'john'],
    ['otpauth://totp/?secret=JBSWY3DPEHPK3PXP', '', ''],
  ])('reads the label of %s', (uri, issuer, account) => {
    expect(parseTotp(uri)).toMatchObject({ issuer, account });
  });

  it.each([
    [
      'otpauth://hotp/x?secret=JBSWY3DPEHPK3PXP&counter=1',
      'Only time-based (totp) codes are supported',
    ],
    ['otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&digits=10', 'Digits must be 6, 7 or 8'],
    ['otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&digits=', 'Digits must be 6, 7 or 8'],
    ['otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&period=0', 'Bad period'],
    ['otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&period=301', 'Bad period'],
    ['otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&period=1.5', 'Bad period'],
    ['otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&algorithm=md5', 'Unknown algorithm MD5'],
    ['otpauth://totp/x', 'The secret is not base32'],
    ['otpauth://totp/x?secret=JBSW0', 'The secret is not base32'],
    ['otpauth://tot p/x?secret=JBSWY3DPEHPK3PXP', 'Not an otpauth URI'],
    ['otpauth://totp/%E0%A4%A?secret=JBSWY3DPEHPK3PXP', 'Not an otpauth URI'],
    ['https://example.com', 'The secret is not base32'],
  ])('refuses %s', (uri, message) => {
    expect(() => parseTotp(uri)).toThrow(expect.objectContaining({ name: 'TotpError', message }));
  });
});
