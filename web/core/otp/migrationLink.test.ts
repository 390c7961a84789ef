import { describe, expect, it } from 'vitest';
import { parseMigrationLink } from './migrationLink';
import { migrationLink, writeBytes, writeFixed, writeVarint } from './testing';

const helloSecret = [0x48, 0x65, 0x6c, 0x6c, 0x6f, 0x21, 0xde, 0xad, 0xbe, 0xef]; // JBSWY3DPEHPK3PXP
// Bytes whose base64 is all "+", so that the link holds "+" as a real exporter's often does.
const plusSecret = [0xfb, 0xef, 0xbe, 0xfb, 0xef, 0xbe];

function account(fields: number[][]): number[] {
  return writeBytes(1, fields.flat());
}

const exported = [
  account([
    writeBytes(1, helloSecret),
    writeBytes(2, 'ACME Co:john@example.com'),
    writeBytes(3, 'ACME Co'),
    writeVarint(4, 1),
    writeVarint(5, 1),
    writeVarint(6, 2),
  ]),
  account([
    writeBytes(1, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]),
    writeBytes(2, 'alice'),
    writeVarint(4, 2),
    writeVarint(5, 2),
    writeFixed(9, 8),
  ]),
  account([
    writeBytes(1, plusSecret),
    writeBytes(2, 'A&B: bob '),
    writeBytes(3, 'A&B'),
    writeVarint(4, 3),
    writeFixed(10, 4),
  ]),
  account([writeBytes(1, helloSecret), writeBytes(2, 'counter'), writeVarint(6, 1)]),
  account([writeBytes(1, helloSecret), writeBytes(2, 'md5'), writeVarint(4, 4)]),
  account([writeBytes(2, 'no secret')]),
  writeVarint(2, 1),
  writeVarint(3, 2),
  writeVarint(4, 1),
  writeVarint(5, -123456789),
  writeFixed(6, 8),
].flat();

describe('parseMigrationLink', () => {
  it('reads every usable account and the batch', () => {
    const link = migrationLink(exported);
    expect(link).toContain('%2B%2B%2B%2B');
    expect(parseMigrationLink(`  ${link}\n`)).toEqual({
      accounts: [
        {
          issuer: 'ACME Co',
          account: 'john@example.com',
          uri: 'otpauth://totp/ACME%20Co:john%40example.com?secret=JBSWY3DPEHPK3PXP&issuer=ACME%20Co',
        },
        {
          issuer: '',
          account: 'alice',
          uri: 'otpauth://totp/alice?secret=AEBAGBAFAYDQQCIK&algorithm=SHA256&digits=8',
        },
        {
          issuer: 'A&B',
          account: 'bob',
          uri: 'otpauth://totp/A%26B:bob?secret=7PX3567PXY&issuer=A%26B&algorithm=SHA512',
        },
      ],
      skipped: 3,
      batch: { index: 1, size: 2, id: -123456789 },
    });
  });

  it('reads a negative batch id written in 10 bytes', () => {
    const id = writeVarint(5, -1);
    expect(id).toHaveLength(11);
    expect(parseMigrationLink(migrationLink(id)).batch).toEqual({ index: 0, size: 1, id: -1 });
  });

  it('keeps "+" in the data as "+", and reads spaces and the URL-safe alphabet', () => {
    const data = btoa(String.fromCharCode(...exported));
    expect(data).toContain('+');
    const secrets = (link: string) => parseMigrationLink(link).accounts.map((a) => a.uri);
    const expected = secrets(migrationLink(exported));
    expect(secrets(`otpauth-migration://offline?data=${data}`)).toEqual(expected);
    expect(secrets(`otpauth-migration://offline?data=${data.replace(/\+/g, ' ')}`)).toEqual(
      expected,
    );
    expect(
      secrets(
        `OTPAUTH-MIGRATION://offline?x=1&data=${data.replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '')}#end`,
      ),
    ).toEqual(expected);
  });

  it('ends a name cut inside a character with U+FFFD', () => {
    const link = migrationLink(
      account([writeBytes(1, helloSecret), writeBytes(2, [0x41, 0xe2, 0x82])]),
    );
    expect(parseMigrationLink(link).accounts[0]?.account).toBe('A\uFFFD');
  });

  it('reads a link without accounts or batch fields as one link of one', () => {
    expect(parseMigrationLink(migrationLink(writeVarint(2, 1)))).toEqual({
      accounts: [],
      skipped: 0,
      batch: { index: 0, size: 1, id: 0 },
    });
  });

  const damaged = 'The export link is damaged';
  it.each([
    ['otpauth://totp/x?secret=JBSWY3DPEHPK3PXP', 'Not a Google Authenticator export link'],
    ['otpauth-migration:offline?data=CAE', 'Not a Google Authenticator export link'],
    ['otpauth-migration://offline', 'The export link has no data'],
    ['otpauth-migration://offline?data=', 'The export link has no data'],
    ['otpauth-migration://offline?data', 'The export link has no data'],
    ['otpauth-migration://offline?data=%E0%A4%A', damaged],
    ['otpauth-migration://offline?data=CA*E', damaged],
    ['otpauth-migration://offline?data=CAEAB', damaged],
    [migrationLink([0x08, 0x80]), damaged],
    [migrationLink([0x0a, 0x05, 0x01]), damaged],
    [migrationLink([0x0b, 0x00]), damaged],
    [migrationLink([0x31, 1, 2, 3]), damaged],
    [migrationLink([0x08, ...new Array<number>(10).fill(0xff), 0x01]), damaged],
    [migrationLink(account([[0x0a, 0x09, 1]])), damaged],
  ])('refuses %s', (link, message) => {
    expect(() => parseMigrationLink(link)).toThrow(
      expect.objectContaining({ name: 'TotpError', message }),
    );
  });
});
