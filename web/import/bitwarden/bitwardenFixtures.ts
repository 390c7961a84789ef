import type { Argon2Function } from '../readerKit/argon2';
import { protectedExport } from './testing';

/** A plain export with one item of every kind, folders and collections. */
export const plainBitwardenExport = {
  encrypted: false,
  folders: [{ id: 'f1', name: 'Work/Mail' }],
  collections: [{ id: 'c1', name: 'Team / Shared' }],
  items: [
    {
      type: 1,
      name: 'Mail',
      folderId: 'f1',
      favorite: true,
      notes: 'n',
      fields: [
        { name: 'PIN', value: '12', type: 1 },
        { name: 'Linked', value: null, type: 3 },
        { name: 'Plain', value: 'v', type: 0 },
      ],
      login: {
        username: 'ann',
        password: 'pw',
        totp: 'otpauth://totp/m',
        uris: [
          { uri: 'https://mail.example', match: null },
          { uri: 'https://a.example', match: 1 },
          { uri: '^x', match: 4 },
          { uri: 'https://never.example', match: 5 },
          { uri: 'https://odd.example', match: 9 },
        ],
      },
      passwordHistory: [
        { password: 'pw', lastUsedDate: '2024-01-01T00:00:00.000Z' },
        { password: 'old', lastUsedDate: '2023-01-01T00:00:00.000Z' },
      ],
    },
    { type: 2, name: 'Memo', collectionIds: ['c1'], notes: 'text' },
    {
      type: 3,
      name: 'Visa',
      card: {
        cardholderName: 'Ann',
        number: '4111',
        expMonth: '3',
        expYear: '2031',
        code: '123',
        brand: 'Visa',
      },
      fields: [{ name: 'Own', value: 'x', type: 0 }],
    },
    { type: 3, name: 'Year only', card: { expYear: ' 2031 ' } },
    { type: 3, name: 'No date', card: {} },
    {
      type: 4,
      name: 'Me',
      identity: {
        title: 'Dr',
        firstName: 'Ann',
        lastName: 'Lee',
        licenseNumber: 'L1',
        ssn: 'S1',
        email: 'ann@x',
        address1: '1 Road',
        city: 'Town',
        country: 'NZ',
        username: 'annl',
      },
    },
    { type: 4, name: 'Nobody', identity: {} },
    {
      type: 5,
      name: 'Server',
      sshKey: { privateKey: 'PRIV', publicKey: 'PUB', keyFingerprint: 'FP' },
    },
    { type: 1, name: 'Binned', deletedDate: '2024-02-02T00:00:00Z', login: {} },
    { type: 9, name: 'Future' },
  ],
};

const encode = (value: unknown) => new TextEncoder().encode(JSON.stringify(value));

/** The plain export and two protected copies of it, as files with their passwords. */
export async function bitwardenFixtures(argon2?: Argon2Function) {
  const small = { encrypted: false, items: plainBitwardenExport.items.slice(0, 3) };
  return [
    { label: 'plain', request: { name: 'bitwarden.json', bytes: encode(plainBitwardenExport) } },
    {
      label: 'PBKDF2',
      request: {
        name: 'bitwarden.json',
        password: 'pw',
        bytes: encode(await protectedExport(small, 'pw')),
      },
    },
    {
      label: 'Argon2id',
      request: {
        name: 'bitwarden.json',
        password: 'pw',
        bytes: encode(
          await protectedExport(
            small,
            'pw',
            { kdfType: 1, kdfIterations: 3, kdfMemory: 64, kdfParallelism: 4 },
            { argon2 },
          ),
        ),
      },
    },
  ];
}
