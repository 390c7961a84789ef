import { describe, expect, it } from 'vitest';
import { parseTotpImport } from './importText';
import { migrationLink, writeBytes, writeVarint } from './testing';

const batchLink = migrationLink([
  ...writeBytes(1, [
    ...writeBytes(1, [1, 2, 3, 4, 5]),
    ...writeBytes(2, 'Shop:ann'),
    ...writeBytes(3, 'Shop'),
  ]),
  ...writeBytes(1, [...writeBytes(1, [1, 2, 3, 4, 5]), ...writeVarint(6, 1)]),
  ...writeVarint(3, 3),
  ...writeVarint(4, 2),
  ...writeVarint(5, 77),
]);

describe('parseTotpImport', () => {
  it('reads secrets, otpauth URIs and export links, one a line', () => {
    const uri = 'otpauth://totp/ACME:john?secret=JBSWY3DPEHPK3PXP';
    expect(parseTotpImport(`\n  jbsw y3dp ehpk 3pxp \r\n${uri}\r\n\n ${batchLink}\n`)).toEqual({
      accounts: [
        { issuer: '', account: '', uri: 'otpauth://totp/?secret=JBSWY3DPEHPK3PXP' },
        { issuer: 'ACME', account: 'john', uri },
        {
          issuer: 'Shop',
          account: 'ann',
          uri: 'otpauth://totp/Shop:ann?secret=AEBAGBAF&issuer=Shop',
        },
      ],
      skipped: 1,
      batch: { index: 2, size: 3, id: 77 },
    });
  });

  it('has no batch without an export link', () => {
    expect(parseTotpImport('JBSWY3DPEHPK3PXP').batch).toBeNull();
  });

  it.each([
    ['', 'Nothing to add'],
    [' \r\n \n', 'Nothing to add'],
    [
      'JBSWY3DPEHPK3PXP\nnot a secret!\notpauth://totp/x?secret=JBSWY3DPEHPK3PXP',
      'The secret is not base32',
    ],
    ['otpauth://hotp/x?secret=JBSWY3DPEHPK3PXP', 'Only time-based (totp) codes are supported'],
    ['JBSWY3DPEHPK3PXP\notpauth-migration://offline?data=', 'The export link has no data'],
  ])('refuses %j', (text, message) => {
    expect(() => parseTotpImport(text)).toThrow(
      expect.objectContaining({ name: 'TotpError', message }),
    );
  });
});
