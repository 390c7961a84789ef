import { describe, expect, it } from 'vitest';
import { kdbxTotp, otpauthFromParts } from './kdbxTotp';

const reader = (fields: Record<string, string>) => (name: string) => (fields[name] ?? '').trim();

describe('kdbxTotp', () => {
  it.each([
    [{ otp: ' otpauth://totp/x?secret=A ', 'TOTP Seed': 'B' }, 'otpauth://totp/x?secret=A'],
    [{ 'TOTP Seed': 'otpAuth://totp/y?secret=B' }, 'otpAuth://totp/y?secret=B'],
    [
      { 'TOTP Seed': 'AB CD', 'TOTP Settings': '30;S' },
      'otpauth://totp/Site?secret=ABCD&period=30',
    ],
    [
      { 'TOTP Seed': 'AB', 'TOTP Settings': '45;8' },
      'otpauth://totp/Site?secret=AB&period=45&digits=8',
    ],
    [
      {
        'TimeOtp-Secret-Base32': 'QQ',
        'TimeOtp-Period': '60',
        'TimeOtp-Length': '7',
        'TimeOtp-Algorithm': 'hmac-sha-512',
      },
      'otpauth://totp/Site?secret=QQ&period=60&digits=7&algorithm=SHA512',
    ],
    [{ 'TimeOtp-Secret-Hex': '00ff', 'TimeOtp-Secret': 'raw' }, ''],
    [{}, ''],
  ])('reads %o', (fields, totp) => {
    expect(kdbxTotp(reader(fields), 'Site')).toBe(totp);
  });
});

describe('otpauthFromParts', () => {
  it('encodes the label, drops settings that are not all digits and upper-cases the algorithm', () => {
    expect(
      otpauthFromParts(' A B\tC ', { period: '3O', digits: '6', algorithm: 'sha1' }, 'Me & you/2'),
    ).toBe('otpauth://totp/Me%20%26%20you%2F2?secret=ABC&digits=6&algorithm=SHA1');
    expect(otpauthFromParts('A', {}, '')).toBe('otpauth://totp/KeePass?secret=A');
  });
});
