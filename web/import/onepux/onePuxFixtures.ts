import { strToU8, Zip, ZipDeflate, ZipPassThrough, zipSync } from 'fflate';
import { concat } from '../testing/bytes';

/** A ".1pux" archive holding `data` as its export.data (plus an unrelated file). */
export function onePuxArchive(data: unknown): Uint8Array {
  return zipSync({
    'export.attributes': strToU8('{"version":3}'),
    'export.data': strToU8(JSON.stringify(data)),
  });
}

/** The same archive written as a stream: sizes come after each member, stored or deflated. */
export function streamedOnePuxArchive(data: unknown, deflate: boolean): Uint8Array {
  const parts: Uint8Array[] = [];
  const zip = new Zip((error, chunk) => {
    if (error) throw error;
    parts.push(chunk);
  });
  for (const [name, text] of [
    ['export.attributes', '{"version":3}'],
    ['export.data', JSON.stringify(data)],
  ] as const) {
    const member = deflate ? new ZipDeflate(name) : new ZipPassThrough(name);
    zip.add(member);
    member.push(strToU8(text), true);
  }
  zip.end();
  return concat(parts);
}

/** A zip of one deflated member whose headers declare `declaredSize`, true or not. */
export function zipWithDeclaredSize(
  name: string,
  deflated: Uint8Array,
  declaredSize: number,
): Uint8Array {
  const nameBytes = strToU8(name);
  const local = new DataView(new ArrayBuffer(30));
  local.setUint32(0, 0x04034b50, true);
  local.setUint16(4, 20, true);
  local.setUint16(8, 8, true);
  local.setUint32(18, deflated.length, true);
  local.setUint32(22, declaredSize, true);
  local.setUint16(26, nameBytes.length, true);
  const central = new DataView(new ArrayBuffer(46));
  central.setUint32(0, 0x02014b50, true);
  central.setUint16(4, 20, true);
  central.setUint16(6, 20, true);
  central.setUint16(10, 8, true);
  central.setUint32(20, deflated.length, true);
  central.setUint32(24, declaredSize, true);
  central.setUint16(28, nameBytes.length, true);
  const centralOffset = 30 + nameBytes.length + deflated.length;
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, 1, true);
  end.setUint16(10, 1, true);
  end.setUint32(12, 46 + nameBytes.length, true);
  end.setUint32(16, centralOffset, true);
  return concat([
    new Uint8Array(local.buffer),
    nameBytes,
    deflated,
    new Uint8Array(central.buffer),
    nameBytes,
    new Uint8Array(end.buffer),
  ]);
}

/** An export with two vaults covering each kind of item and field the reader maps. */
export const twoVaultExport = {
  accounts: [
    {
      attrs: { name: 'Sam' },
      vaults: [
        {
          attrs: { name: 'Personal' },
          items: [
            {
              uuid: 'a1',
              favIndex: 1,
              categoryUuid: '001',
              state: 'active',
              overview: {
                title: 'Mail',
                url: 'https://ignored.example',
                urls: [{ url: 'https://mail.example.com' }, { url: 'mail.example.org' }],
              },
              details: {
                loginFields: [
                  { designation: 'username', value: 'sam@example.com', fieldType: 'E' },
                  { designation: 'password', value: 'hunter2', fieldType: 'P' },
                  { name: 'pin', value: '4321', fieldType: 'P' },
                  { name: 'remember', value: '✓', fieldType: 'C' },
                  { name: 'empty', value: '', fieldType: 'T' },
                ],
                notesPlain: 'first line\r\nsecond',
                passwordHistory: [
                  { value: 'older', time: 1_700_000_000 },
                  { value: 'hunter2', time: 1_600_000_000 },
                ],
                sections: [
                  {
                    title: 'Extra',
                    fields: [
                      {
                        id: 'otp1',
                        title: 'one-time',
                        value: { totp: 'otpauth://totp/x?secret=A' },
                      },
                      { id: 'otp2', title: 'second', value: { totp: 'otpauth://totp/y?secret=B' } },
                      { id: 'q', title: 'Question', value: { concealed: 'blue' } },
                      { id: 'born', title: '', value: { date: 946_684_800 } },
                      { id: 'blank', title: 'Blank', value: { string: '' } },
                    ],
                  },
                ],
              },
            },
            {
              uuid: 'a2',
              categoryUuid: '005',
              overview: { title: 'Router', url: '192.168.1.1' },
              details: { password: 'admin123' },
            },
            {
              uuid: 'a3',
              state: 'trashed',
              categoryUuid: '001',
              overview: { title: 'Old login' },
              details: {},
            },
          ],
        },
      ],
    },
    {
      attrs: { name: 'Work account' },
      vaults: [
        {
          attrs: { name: 'Shared' },
          items: [
            {
              uuid: 'b1',
              categoryUuid: '002',
              overview: { title: 'Visa' },
              details: {
                sections: [
                  {
                    fields: [
                      { id: 'cardholder', title: 'cardholder name', value: { string: 'Sam Lee' } },
                      {
                        id: 'ccnum',
                        title: 'number',
                        value: { creditCardNumber: '4111111111111111' },
                      },
                      { id: 'expiry', title: 'expiry date', value: { monthYear: 202507 } },
                      { id: 'cvv', title: 'verification number', value: { concealed: '123' } },
                      { id: 'type', title: 'type', value: { creditCardType: 'visa' } },
                    ],
                  },
                ],
              },
            },
            {
              uuid: 'b2',
              categoryUuid: '004',
              overview: { title: 'Me' },
              details: {
                sections: [
                  {
                    fields: [
                      {
                        id: 'email',
                        title: 'email',
                        value: { email: { email_address: 'me@x.org' } },
                      },
                      {
                        id: 'address',
                        title: 'address',
                        value: {
                          address: { street: '1 Road', city: 'Town', zip: '', country: 'nz' },
                        },
                      },
                      { id: 'phone', title: 'phone', value: { phone: '+64 1' } },
                      { id: 'odd', title: 'odd', value: { reference: { id: 'x' } } },
                    ],
                  },
                ],
              },
            },
            {
              uuid: 'b3',
              categoryUuid: '006',
              overview: { title: 'Scan' },
              details: { documentAttributes: { fileName: 'scan.pdf' } },
            },
            {
              uuid: 'b4',
              categoryUuid: '114',
              overview: { title: 'Server key' },
              details: {
                sections: [
                  {
                    fields: [
                      {
                        id: 'key',
                        title: 'private key',
                        value: { sshKey: { privateKey: 'PRIV' } },
                      },
                      { id: 'att', title: 'file', value: { file: { fileName: 'a.txt' } } },
                    ],
                  },
                ],
              },
            },
          ],
        },
      ],
    },
  ],
};
